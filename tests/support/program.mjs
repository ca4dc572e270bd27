// Runs the real executable as a process in a folder of recordings.
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import net from 'node:net';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectionPool, fetchWithin } from './http_client.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const build = resolve(root, process.env.QUELLIN_BUILD ?? 'build/release');
// A Windows build runs through the program QUELLIN_RUNNER names (wine64 on
// Linux), as QUELLIN_EXE; tests that hold for one system only skip on the other.
const runner = process.env.QUELLIN_RUNNER;
export const onWindows = process.platform === 'win32' || Boolean(runner);
export const viaRunner = Boolean(runner);
export const playerPath = process.env.QUELLIN_EXE
  ? resolve(root, process.env.QUELLIN_EXE)
  : join(build, onWindows ? 'quellin-player.exe' : 'quellin-player');
export const samplePath = join(build, 'quellin-sample');
// A build with AddressSanitizer (its runtime linked in, or named as a needed
// library) reserves terabytes of address space and cannot start under an
// address-space limit.
export const sanitizedBuild = existsSync(playerPath) &&
  /AddressSanitizer|libasan\.so/.test(readFileSync(playerPath, 'latin1'));

// The program keeps its key and its index in the user's configuration and
// cache folders, and the page that opens the browser in the runtime folder;
// tests give it folders of their own unless they name some.
const userFolders = mkdtempSync(join(tmpdir(), 'quellin-user-'));
process.on('exit', () => rmSync(userFolders, { recursive: true, force: true }));
mkdirSync(join(userFolders, 'runtime'), { mode: 0o700 });
function withUserFolders(options = {}) {
  const env = { ...(options.env ?? process.env) };
  env.XDG_CONFIG_HOME ??= join(userFolders, 'config');
  env.XDG_CACHE_HOME ??= join(userFolders, 'cache');
  env.XDG_DATA_HOME ??= join(userFolders, 'data');
  env.XDG_RUNTIME_DIR ??= join(userFolders, 'runtime');
  env.APPDATA ??= join(userFolders, 'appdata');
  env.LOCALAPPDATA ??= join(userFolders, 'localappdata');
  return { ...options, env };
}

// Starts the player as a child process (spawn's options), with `args` after
// the program name. Its standard input is a pipe, which asks for fresh
// addresses (newTicket).
export function spawnPlayer(options, args = []) {
  options = withUserFolders(options);
  if (!runner) return spawn(playerPath, args, options);
  const child = spawn(runner, [playerPath, ...args], options);
  // Under Wine the programs the player starts (the browser launcher) hold its
  // standard error too, and one whose start was cut short by killing the
  // player can hang there: once the player is gone, its pipes are let go.
  child.on('exit', () => {
    setTimeout(() => {
      child.stdout?.destroy();
      child.stderr?.destroy();
    }, 500).unref();
  });
  return child;
}

// A fresh temporary folder holding the given files ({name: Buffer|string}).
export function makeFolder(files = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'quellin-'));
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), content);
  }
  return dir;
}

export function removeFolder(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// Runs the program (with `args`) to its end, for runs that exit:
// {status, stdout, stderr}.
export function runToEnd(cwd, env = {}, args = []) {
  return new Promise((resolvePromise, reject) => {
    const child = spawnPlayer({ cwd, env: { ...process.env, ...env } }, args);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (status) => resolvePromise({ status, stdout, stderr }));
  });
}

// Every server of a run gets a port of its own, so that no client connection
// to an ended server can be taken for one to the next. The ports handed out
// in this process are remembered, and a server that lands on one of them again
// is refused.
const usedPorts = new Set();

async function unusedPort() {
  for (;;) {
    const probe = net.createServer();
    await new Promise((resolvePromise, reject) => {
      probe.once('error', reject);
      probe.listen(0, '127.0.0.1', resolvePromise);
    });
    const { port } = probe.address();
    await new Promise((resolvePromise) => probe.close(resolvePromise));
    if (!usedPorts.has(port)) return port;
  }
}

// Starts the program (with `args`) and waits for its server address. Unless
// env names PORT (a PORT of undefined: none, for the default port), the
// server is given a port no earlier server of this run had. The browser
// launch is kept away by a search path without a launcher unless env says
// otherwise (on Windows, scripts/test-windows.sh gives http a handler that
// only notes it). A start that prints no address within `startWithinMs`
// fails (a benchmark's folder of very large files may ask for more).
export async function startServer(cwd, env = {}, args = [], { startWithinMs = 30000 } = {}) {
  const portNamed = 'PORT' in env;
  const serverEnv = { ...process.env, PATH: '/nonexistent', ...env };
  if (!portNamed) serverEnv.PORT = String(await unusedPort());
  else if (env.PORT === undefined) delete serverEnv.PORT;
  const pool = await connectionPool();
  const options = withUserFolders({ cwd, env: serverEnv });
  const keyFile = onWindows
    ? join(options.env.APPDATA, 'Quellin', 'access-key')
    : join(options.env.XDG_CONFIG_HOME, 'quellin', 'access-key');
  return new Promise((resolvePromise, reject) => {
    const child = spawnPlayer(options, args);
    const output = { stdout: '', stderr: '' };
    let started = false;
    // A server that ends by itself after its start keeps its connections, so
    // that a request in flight fails as the server's own end, not the pool's.
    const fail = (error) => {
      if (!started) pool.close();
      reject(error);
    };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      fail(new Error(`no server line; stdout: ${output.stdout} stderr: ${output.stderr}`));
    }, startWithinMs);
    // The "🔑 Open" lines printed so far, and who waits for the next one.
    const tickets = [];
    const waiting = [];
    let ticketsRead = 0;
    child.stdout.on('data', (d) => {
      output.stdout += d;
      for (const [, ticket] of output.stdout.slice(ticketsRead).matchAll(/🔑 Open http:\/\/127\.0\.0\.1:\d+\/#t=([0-9a-f]{32})\n/gu)) {
        tickets.push(ticket);
      }
      ticketsRead = output.stdout.lastIndexOf('\n') + 1;
      while (tickets.length > 0 && waiting.length > 0) waiting.shift()(tickets.shift());
      if (started) return;
      const match = output.stdout.match(/Starting server at (http:\/\/127\.0\.0\.1:(\d+)\/#t=([0-9a-f]{32}))\n/);
      if (match && output.stdout.includes('files successfully\n')) {
        clearTimeout(timer);
        const [, url, portText, ticket] = match;
        const port = Number(portText);
        if (!portNamed && usedPorts.has(port)) {
          child.removeAllListeners('close');
          stop(child).then(() => fail(new Error(`server took port ${port}, which an earlier server of this run had`)));
          return;
        }
        if (!portNamed) usedPorts.add(port);
        started = true;
        const origin = `http://127.0.0.1:${port}`;
        const server = {
          child,
          url, // as printed, with its ticket, which the harness has used already
          port,
          origin,
          output,
          pool, // this server's client connections
          stop: () => stop(child).then(() => pool.close()),
          // The access key as kept in the configuration folder.
          accessKey: () => readFileSync(keyFile, 'utf8').trim(),
        };
        server.newTicket = () => newTicket(server);
        server.pageAddress = async () => `${origin}/#t=${await newTicket(server)}`;
        // Resolves with the ticket of the next "🔑 Open" line, which a line
        // written to the program's input asks for.
        server.nextPrintedTicket = () =>
          new Promise((resolveTicket, rejectTicket) => {
            if (tickets.length > 0) return resolveTicket(tickets.shift());
            const wait = setTimeout(() => rejectTicket(new Error(`no new ticket; stdout: ${output.stdout}`)), 30000);
            waiting.push((value) => {
              clearTimeout(wait);
              resolveTicket(value);
            });
          });
        redeemTicket(server, ticket).then(
          (token) => {
            if (!token) throw new Error(`the printed ticket was refused; stdout: ${output.stdout}`);
            server.token = token;
            resolvePromise(server);
          },
        ).catch((error) => {
          stop(child).then(() => pool.close()).then(() => reject(error));
        });
      }
    });
    child.stderr.on('data', (d) => (output.stderr += d));
    child.on('close', (status) => {
      clearTimeout(timer);
      fail(new Error(`exited with ${status}; stdout: ${output.stdout} stderr: ${output.stderr}`));
    });
  });
}

function stop(child) {
  return new Promise((resolvePromise) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolvePromise();
    child.removeAllListeners('close');
    child.on('close', () => resolvePromise());
    child.kill('SIGTERM');
  });
}

// A fresh ticket from a started server: a line written to its input makes it
// print another "🔑 Open" address.
export function newTicket(server) {
  const next = server.nextPrintedTicket();
  server.child.stdin.write('\n');
  return next;
}

// The session token a ticket is exchanged for (POST /api/session, as the
// page does), or undefined when the server refuses the ticket. `server` needs
// only `origin` (and `pool`).
export async function redeemTicket(server, ticket, headers = {}) {
  const response = await fetchWithin(
    `${server.origin}/api/session`,
    { method: 'POST', headers: { authorization: `Ticket ${ticket}`, ...headers } },
    { pool: server.pool },
  );
  if (response.status !== 200) {
    await response.arrayBuffer();
    return undefined;
  }
  return (await response.json()).token;
}

// The address of `decodedPath` ("/files/a b.wav") signed with the server's
// session token until `expiry` (Unix seconds, ten minutes from now unless
// given), as the page signs media addresses. `query` ("download=1") goes
// beside the signature.
export function signedPath(server, decodedPath, expiry = Math.floor(Date.now() / 1000) + 600, query = '') {
  const token = server.token;
  const mac = createHmac('sha256', token).update(`quellin-media\n${decodedPath}\n${expiry}`).digest('hex');
  const encoded = decodedPath.split('/').map(encodeURIComponent).join('/');
  return `${encoded}?${query ? `${query}&` : ''}s=${token.split('.')[0]}.${expiry}.${mac}`;
}

// fetch() of `path` ("/api/records") on a started server, with the session
// token its page would hold, over the server's own connections and within the
// suites' request timeout (fetchWithin).
export function fetchFrom(server, path, init = {}, { timeoutMs } = {}) {
  const headers = { authorization: `Bearer ${server.token}`, ...init.headers };
  return fetchWithin(`${server.origin}${path}`, { ...init, headers }, { pool: server.pool, timeoutMs });
}

export { fetchWithin, requestTimeoutMs } from './http_client.mjs';
