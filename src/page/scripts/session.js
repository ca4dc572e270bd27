// The page's access to its server. The address the program prints carries a
// one-time ticket in its fragment ("#t=…", or "&t=…" after the view's own
// state), which never travels over the network. The page takes it out of the
// address and the history at once, trades it for a session token and keeps
// that in this tab's sessionStorage, so a reload goes on without a ticket. No
// cookie is used: a browser sends 127.0.0.1's cookies to every port, and so to
// other accounts' servers.
import { qs } from './helpers.js';

const SESSION_STORAGE_KEY = 'quellin-session';
const TICKET_PARAMETER = /(^|[?&])t=([^&?]*)(&|$)/;

let sessionToken = null;
let refused = false;
const refusalListeners = [];

// The ticket in the fragment, or null; the fragment is written back without
// it, in place of the history entry, keeping the rest of the page's state.
function takeTicketFromAddress() {
  const hash = location.hash.replace(/^#/, '');
  const found = TICKET_PARAMETER.exec(hash);
  if (found === null) return null;
  const [whole, before, ticket, after] = found;
  let rest = hash.slice(0, found.index) + (before !== '' && after !== '' ? before : '') + hash.slice(found.index + whole.length);
  rest = rest.replace(/[?&]$/, '');
  history.replaceState(history.state, '', location.pathname + location.search + (rest === '' ? '' : '#' + rest));
  return ticket;
}

function storedToken() {
  try {
    return sessionStorage.getItem(SESSION_STORAGE_KEY);
  } catch {
    return null;
  }
}

function storeToken(token) {
  try {
    sessionStorage.setItem(SESSION_STORAGE_KEY, token);
  } catch {
    // Not kept: this page still works, a reload needs a new address.
  }
}

async function redeemTicket(ticket) {
  try {
    const response = await fetch('/api/session', {
      method: 'POST',
      headers: { Authorization: 'Ticket ' + ticket },
      cache: 'no-store',
    });
    if (!response.ok) return null;
    const answer = await response.json();
    return typeof answer?.token === 'string' && answer.token !== '' ? answer.token : null;
  } catch {
    return null;
  }
}

// The session's token once the page holds one, or null after showing the
// refusal. A ticket in the address comes first; else the tab's kept token.
export async function startSession() {
  const ticket = takeTicketFromAddress();
  const token = ticket !== null ? await redeemTicket(ticket) : storedToken();
  if (token === null) {
    showRefusal();
    return null;
  }
  if (ticket !== null) storeToken(token);
  sessionToken = token;
  return token;
}

// An address opened in this tab that differs from the page's only in its
// fragment loads no new page: its ticket is taken here, ahead of the page's
// own handling of the fragment (registered first). A refused page starts
// again with it.
export function watchForTickets() {
  const take = async (event) => {
    const ticket = takeTicketFromAddress();
    if (refused) event.stopImmediatePropagation();
    if (ticket === null) return;
    const token = await redeemTicket(ticket);
    if (token === null) {
      showRefusal();
      return;
    }
    storeToken(token);
    if (refused) location.reload();
    else sessionToken = token;
  };
  window.addEventListener('popstate', take);
  window.addEventListener('hashchange', take);
}

export function currentSessionToken() {
  return sessionToken;
}

export function sessionRefused() {
  return refused;
}

// fetch() with the session's credential. A refusal (403) means the token is no
// longer good (the program made a new key): the page shows why and holds no data.
export async function authorizedFetch(path, init = {}) {
  if (refused || sessionToken === null) throw new Error('no session');
  const headers = new Headers(init.headers);
  headers.set('Authorization', 'Bearer ' + sessionToken);
  const response = await fetch(path, { ...init, headers });
  if (response.status === 403) showRefusal();
  return response;
}

// The message of a request the server refused: `failure`, then the reason
// its plain-text answer gives, or the page's own words for a status in
// `ownWords` ({404: "…"}).
export async function refusalMessage(failure, response, ownWords = {}) {
  let reason = ownWords[response.status] ?? '';
  if (reason === '') {
    try {
      reason = (await response.text()).trim();
    } catch {
      reason = '';
    }
  }
  return failure + (reason === '' ? '.' : '؛ ' + reason);
}

// `listener` runs once when the page is refused (e.g. to stop playing).
export function onSessionRefused(listener) {
  refusalListeners.push(listener);
}

// The page's content gives way to the message of index.html's template.
export function showRefusal() {
  if (refused) return;
  refused = true;
  sessionToken = null;
  const message = qs('#session-refused').content.cloneNode(true);
  document.body.replaceChildren(message);
  document.title = 'Quellin – نشانی نامعتبر';
  wirePastedAddress();
  for (const listener of refusalListeners) listener();
}

// A ticket in text the user pasted: the printed address, or the ticket alone.
function ticketInPastedText(text) {
  const found = /(?:^|[#&?\s])t=([0-9a-f]{32})(?![0-9a-f])/i.exec(text) ?? /^\s*([0-9a-f]{32})\s*$/i.exec(text);
  return found === null ? null : found[1].toLowerCase();
}

// A link to one call opened in a tab without a session (a new tab, another
// browser window) keeps its own address: a fresh printed address pasted here
// gives the tab its session, and the page opens at the link's recording and
// list, which opening the printed address itself would replace.
function wirePastedAddress() {
  const form = qs('#session-ticket-form');
  const error = qs('#session-ticket-error');
  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    error.hidden = true;
    const ticket = ticketInPastedText(qs('#session-ticket-address').value);
    const token = ticket === null ? null : await redeemTicket(ticket);
    if (token === null) {
      error.textContent = ticket === null
        ? 'این متن نشانی برنامه نیست: نشانی‌ای را بچسبانید که با http://127.0.0.1 آغاز می‌شود و #t= دارد.'
        : 'این نشانی پذیرفته نشد: هر نشانی تنها یک بار و یک دقیقه باز می‌شود. در پنجرهٔ برنامه Enter را بزنید و نشانی تازه را بچسبانید.';
      error.hidden = false;
      return;
    }
    storeToken(token);
    location.reload();
  });
}
