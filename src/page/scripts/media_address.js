// Addresses for what the browser fetches without the page's headers: audio
// elements and downloads. Each carries a signature of its path and an expiry,
// "?s=<token id>.<expiry>.<mac>", made with the session token (HMAC-SHA256,
// Web Crypto), which the server checks against the token it derives; the token
// itself never appears in an address. An address is signed for ten minutes and
// signed again once it is five minutes old.
import { currentSessionToken } from './session.js';

export const MEDIA_SIGNATURE_SECONDS = 600;
export const MEDIA_REFRESH_SECONDS = 300;

const encoder = new TextEncoder();
let keyOf = { token: null, key: null };

async function signingKey(token) {
  if (keyOf.token !== token) {
    const key = crypto.subtle.importKey('raw', encoder.encode(token), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
    keyOf = { token, key };
  }
  return keyOf.key;
}

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

// `address` as the page writes it ("/files/a%20b.wav", maybe with a query),
// signed; the signature covers the percent-decoded path, so the page and the
// server agree however the path is encoded. The address unsigned without a session.
export async function signedMediaAddress(address) {
  const token = currentSessionToken();
  if (token === null) return address;
  const cut = address.indexOf('?');
  const path = cut === -1 ? address : address.slice(0, cut);
  const query = new URLSearchParams(cut === -1 ? '' : address.slice(cut + 1));
  const expiry = nowSeconds() + MEDIA_SIGNATURE_SECONDS;
  const message = 'quellin-media\n' + decodeURIComponent(path) + '\n' + expiry;
  const mac = hex(await crypto.subtle.sign('HMAC', await signingKey(token), encoder.encode(message)));
  query.set('s', token.slice(0, token.indexOf('.')) + '.' + expiry + '.' + mac);
  return path + '?' + query.toString();
}

// Whether `address` was signed long enough ago to be signed again (unsigned
// addresses never are).
export function mediaAddressIsStale(address) {
  const signature = new URL(address, location.href).searchParams.get('s');
  if (signature === null) return false;
  const expiry = Number(signature.split('.')[1]);
  return !(expiry - nowSeconds() > MEDIA_SIGNATURE_SECONDS - MEDIA_REFRESH_SECONDS);
}
