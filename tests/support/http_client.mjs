// The one way the suites make HTTP requests with fetch(): each request is
// bounded far below a test file's ten minutes and fails with a message that
// names it, and each server gets a connection pool of its own that is closed
// when the server stops. A kept-alive connection to an ended server (Wine
// leaves them half-open) can then never carry the next test's request.

import net from 'node:net';

// Well above the slowest answer under Wine, far below a test file's timeout.
export const requestTimeoutMs = 30000;

let AgentClass;
// Node's fetch comes with its own connection pool class; its global pool is
// one instance of it, made on the first fetch.
async function agentClass() {
  if (AgentClass === undefined) {
    await fetch('data:,').then((response) => response.arrayBuffer());
    AgentClass = globalThis[Symbol.for('undici.globalDispatcher.1')]?.constructor ?? null;
  }
  return AgentClass;
}

// A connection pool for one server; `close()` drops its idle connections.
export async function connectionPool() {
  const Agent = await agentClass();
  const agent = Agent ? new Agent() : undefined;
  return {
    dispatcher: agent,
    close: async () => {
      if (agent) await agent.destroy().catch(() => {});
    },
  };
}

// fetch(url, init) within `timeoutMs`, through `pool` when given. A request
// that gets no answer in time, or whose connection fails, rejects with an
// error naming the method and the address.
export async function fetchWithin(url, init = {}, { pool, timeoutMs = requestTimeoutMs } = {}) {
  const signals = [AbortSignal.timeout(timeoutMs), init.signal].filter(Boolean);
  const signal = signals.length > 1 ? AbortSignal.any(signals) : signals[0];
  const options = { ...init, signal };
  if (pool?.dispatcher) options.dispatcher = pool.dispatcher;
  const what = `${init.method ?? 'GET'} ${url}`;
  try {
    return await fetch(url, options);
  } catch (error) {
    if (error.name === 'TimeoutError') {
      throw new Error(`${what}: no answer within ${timeoutMs / 1000} s`, { cause: error });
    }
    const reason = error.cause?.code ?? error.cause?.message ?? error.message;
    throw new Error(`${what} failed: ${reason}`, { cause: error });
  }
}

// A raw connection to 127.0.0.1:`port` for requests fetch() would not send.
// Once it has moved no bytes for `timeoutMs` it is destroyed with an error
// naming `what`, so a wait on it (events.once) fails fast instead of holding
// the test file.
export function connectWithin(port, what, timeoutMs = requestTimeoutMs) {
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {}); // reported to whoever waits on the socket
  socket.setTimeout(timeoutMs, () =>
    socket.destroy(new Error(`${what} on port ${port}: nothing moved for ${timeoutMs / 1000} s`)));
  return socket;
}
