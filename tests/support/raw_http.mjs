// HTTP over a raw socket, for requests that node's client would normalise
// ("..", "%2e%2e", malformed lines, missing or foreign Host) and for checking
// what the server does with the connection afterwards.
import net from 'node:net';

// Parses as many whole responses as `data` holds. Responses to HEAD (listed
// by index in headIndexes) and 304 have no body whatever their length says.
// `needed` is how many bytes the next response needs in all, when known.
export function parseResponses(data, headIndexes = new Set()) {
  const responses = [];
  let offset = 0;
  let needed = 0;
  while (offset < data.length) {
    const end = data.indexOf('\r\n\r\n', offset);
    if (end < 0) break;
    const lines = data.subarray(offset, end).toString('latin1').split('\r\n');
    const [, version, status, reason] = lines[0].match(/^(HTTP\/\d\.\d) (\d{3}) ?(.*)$/) ?? [];
    const headers = {};
    for (const line of lines.slice(1)) {
      const colon = line.indexOf(':');
      const name = line.slice(0, colon).toLowerCase();
      const value = line.slice(colon + 1).trim();
      headers[name] = name in headers ? `${headers[name]}, ${value}` : value;
    }
    const statusCode = Number(status);
    let length = Number(headers['content-length'] ?? 0);
    if (headIndexes.has(responses.length) || statusCode === 304 || statusCode < 200) length = 0;
    if (data.length < end + 4 + length) {
      needed = end + 4 + length;
      break;
    }
    const body = data.subarray(end + 4, end + 4 + length);
    if (statusCode >= 200) responses.push({ version, status: statusCode, reason, headers, body, text: body.toString('latin1') });
    offset = end + 4 + length;
  }
  return { responses, needed };
}

// Sends `request` (text or Buffer, or an array of chunks written one by one)
// and collects the answer. Resolves once `count` responses have arrived, or
// when the server closes the connection; `closed` tells which, after a short
// grace period for the close to follow the last response.
export function exchange(port, request, { count = 1, heads = [], keepOpen = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let received = 0;
    let needed = 0;
    let done = false;
    const collected = () => Buffer.concat(chunks, received);
    const headIndexes = new Set(heads);
    const finish = (closed) => {
      if (done) return;
      done = true;
      clearTimeout(failTimer);
      const raw = collected();
      const { responses } = parseResponses(raw, headIndexes);
      if (!keepOpen || closed) socket.destroy();
      resolve({ responses, closed, raw, socket });
    };
    const failTimer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer in time; received: ${collected().toString('latin1').slice(0, 500)}`));
    }, 15000);
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      received += chunk.length;
      if (received < needed) return; // a body still on its way
      const parsed = parseResponses(collected(), headIndexes);
      needed = parsed.needed;
      if (parsed.responses.length >= count) {
        // Give a close that follows the response a moment to arrive.
        setTimeout(() => finish(socket.readableEnded), keepOpen ? 0 : 100);
      }
    });
    socket.on('end', () => finish(true));
    socket.on('error', (error) => (done ? undefined : error.code === 'ECONNRESET' ? finish(true) : reject(error)));
    for (const piece of Array.isArray(request) ? request : [request]) socket.write(piece);
  });
}

// One request with the listener's own Host on a connection of its own.
// `server` is a port, or a started server ({port, token}) whose session
// token goes with the request.
export function get(server, path, headers = {}, method = 'GET') {
  const port = typeof server === 'number' ? server : server.port;
  const lines = [`${method} ${path} HTTP/1.1`, `Host: 127.0.0.1:${port}`, 'Connection: close'];
  if (typeof server !== 'number' && server.token) lines.push(`Authorization: Bearer ${server.token}`);
  for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
  return exchange(port, `${lines.join('\r\n')}\r\n\r\n`, { heads: method === 'HEAD' ? [0] : [] }).then(
    ({ responses, closed }) => ({ ...responses[0], closed }),
  );
}
