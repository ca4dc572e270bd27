// Runs the real executable as a process in a folder of recordings.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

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
// cache folders; tests give it folders of their own unless they name some.
const userFolders = mkdtempSync(join(tmpdir(), 'quellin-user-'));
process.on('exit', () => rmSync(userFolders, { recursive: true, force: true }));
function withUserFolders(options = {}) {
  const env = { ...(options.env ?? process.env) };
  env.XDG_CONFIG_HOME ??= join(userFolders, 'config');
  env.XDG_CACHE_HOME ??= join(userFolders, 'cache');
  env.XDG_DATA_HOME ??= join(userFolders, 'data');
  env.APPDATA ??= join(userFolders, 'appdata');
  env.LOCALAPPDATA ??= join(userFolders, 'localappdata');
  return { ...options, env };
}

// Starts the player as a child process (spawn's options), with `args` after
// the program name.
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

// Starts the program (with `args`) and waits for its server address. The
// browser launch is kept away by a search path without a launcher unless env
// says otherwise (on Windows, scripts/test-windows.sh gives http a handler
// that only notes it).
export function startServer(cwd, env = {}, args = []) {
  return new Promise((resolvePromise, reject) => {
    const child = spawnPlayer(
      {
        cwd,
        env: { ...process.env, PATH: '/nonexistent', ...env },
      },
      args,
    );
    const output = { stdout: '', stderr: '' };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no server line; stdout: ${output.stdout} stderr: ${output.stderr}`));
    }, 30000);
    child.stdout.on('data', (d) => {
      output.stdout += d;
      const match = output.stdout.match(/Starting server at (http:\/\/127\.0\.0\.1:(\d+)\/\?key=([0-9a-f]+))\n/);
      if (match && output.stdout.includes('files successfully\n')) {
        clearTimeout(timer);
        const [, url, port, key] = match;
        resolvePromise({
          child,
          url, // as printed: the address with the access key
          port: Number(port),
          key,
          origin: `http://127.0.0.1:${port}`,
          // The Cookie header value that a browser sends after opening `url`.
          cookie: `quellin_key=${key}`,
          output,
          stop: () => stop(child),
        });
      }
    });
    child.stderr.on('data', (d) => (output.stderr += d));
    child.on('close', (status) => {
      clearTimeout(timer);
      reject(new Error(`exited with ${status}; stdout: ${output.stdout} stderr: ${output.stderr}`));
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

// The cookie the server hands out for the printed address: the name=value
// part of Set-Cookie from a request for `url` (redirects not followed).
export async function fetchCookie(url) {
  const response = await fetch(url, { redirect: 'manual' });
  const setCookie = response.headers.get('set-cookie');
  if (!setCookie) throw new Error(`no cookie from ${url} (status ${response.status})`);
  return setCookie.split(';')[0];
}

// fetch() of `path` ("/api/records") on a started server, with the access
// cookie its browser would hold.
export function fetchFrom(server, path, init = {}) {
  return fetch(`${server.origin}${path}`, { ...init, headers: { cookie: server.cookie, ...init.headers } });
}
