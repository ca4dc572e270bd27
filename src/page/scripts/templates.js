// The markup of rows, cards and buttons that the views build as text. Record
// values enter it only through escapeForHTML; the rest is fixed markup.
import { expose } from './globals.js';
import { directionOf } from './directions.js';
import { formatDuration, toFarsiGrouped } from './helpers.js';
import { contactName } from './contacts_store.js';
import { noteOf } from './notes_store.js';
import { isSelected } from './selection.js';

export function escapeForHTML(text) {
  return String(text ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

// Fixed markup only: the marker itself never enters the document.
export function statusBadge(dir) {
  const direction = directionOf(dir);
  return '<span class="badge ' + direction.badgeClass + '">' + direction.label + '</span>';
}

// ---- Record values as the views show them ---------------------------------

// The caller's number, else the called number, else the dash.
export function shownNumber(r) {
  return r.CallerNumber || r.CalledNumber || '—';
}

export function numberKind(r) {
  return r.CallerNumber ? 'مبدا' : 'تماس';
}

export function durationText(r) {
  return r.Duration > 0 ? formatDuration(r.Duration) : '—';
}

// A record value for a cell: the value, or the dash when absent or empty.
function valueOrDash(value) {
  return value === undefined || value === null || value === '' ? '—' : value;
}

// A number (or the dash) and, when the contacts name it, the name beside it;
// each isolated, so neither moves the other in the right-to-left line.
export function numberWithName(number) {
  const name = contactName(number);
  const named = name === '' ? '' : ` <span class="contact-name text-xs text-slate-500"><bdi>${escapeForHTML(name)}</bdi></span>`;
  return `<bdi>${escapeForHTML(valueOrDash(number))}</bdi>${named}`;
}

// Channel names are often Latin text ending in a parenthesis: isolated, so
// the right-to-left row does not move their brackets.
function channelText(r) {
  return '<bdi>' + escapeForHTML(r.Channel ?? '') + '</bdi>';
}

// The play button of a record, by its position in RECORDS, named with the
// call it plays so that a screen reader tells the rows' buttons apart.
export function playButton(index, r) {
  const call = [shownNumber(r), r.Date, r.Time].filter(Boolean).join(' ');
  return `<button type="button" onclick="openPlayer(${index})" aria-label="${escapeForHTML('پخش تماس ' + call)}" class="text-brand-600 hover:text-brand-700 font-medium text-xs">پخش</button>`;
}

// The record's flag as a chip and a mark when it has a note; empty when
// neither. The flag is one of a fixed list, escaped all the same.
export function noteMarks(r) {
  const entry = noteOf(r.Filename);
  if (entry === null) return '';
  let html = '';
  if (entry.flag !== '') {
    html += `<span class="note-flag inline-block text-xs font-medium px-1.5 py-0.5 rounded bg-amber-100 text-amber-800 whitespace-nowrap">${escapeForHTML(entry.flag)}</span>`;
  }
  if (entry.text !== '') {
    html += '<span class="note-mark inline-flex text-slate-500" role="img" aria-label="یادداشت دارد" title="یادداشت دارد">'
      + '<svg class="w-4 h-4" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M4 20h4L19 9l-4-4L4 16v4z"/><path d="M13 7l4 4"/></svg></span>';
  }
  return `<span class="note-marks inline-flex items-center gap-1 ms-1 align-middle">${html}</span>`;
}

// ---- The dashboard's latest recordings --------------------------------------

function recentEntry(rec) {
  return {
    number: numberWithName(shownNumber(rec)),
    type: numberKind(rec),
    channel: channelText(rec),
    duration: durationText(rec),
    when: escapeForHTML(rec.Date ?? '') + ' ' + escapeForHTML(rec.Time ?? ''),
    badge: statusBadge(rec.Dir),
  };
}

export function recentRow(rec, idx) {
  const e = recentEntry(rec);
  return '<tr data-record="' + idx + '">'
    + '<td class="px-5 py-3"><div class="font-medium text-slate-900">' + e.number + '</div>'
    + '<div class="text-xs text-slate-500">' + e.type + noteMarks(rec) + '</div></td>'
    + '<td class="px-5 py-3">' + e.channel + '</td>'
    + '<td class="px-5 py-3">' + e.duration + '</td>'
    + '<td class="px-5 py-3">' + e.badge + '</td>'
    + '<td class="px-5 py-3 text-slate-500">' + e.when + '</td>'
    + '<td class="px-5 py-3 text-left">' + playButton(idx, rec) + '</td>'
    + '</tr>';
}

export function recentCard(rec, idx) {
  const e = recentEntry(rec);
  return '<div data-record="' + idx + '" class="border border-slate-200 rounded-lg p-4">'
    + '<div class="flex items-center justify-between mb-3">'
    + '<div class="flex items-center gap-2"><span class="font-medium text-slate-900">' + e.number + '</span>'
    + '<span class="text-xs text-slate-500">' + e.type + '</span>' + e.badge + noteMarks(rec) + '</div>'
    + playButton(idx, rec)
    + '</div>'
    + '<div class="grid grid-cols-2 gap-y-2 gap-x-3 text-sm">'
    + '<div><div class="text-slate-500 text-xs">کانال</div><div class="font-medium">' + e.channel + '</div></div>'
    + '<div><div class="text-slate-500 text-xs">مدت</div><div class="font-medium">' + e.duration + '</div></div>'
    + '<div class="col-span-2"><div class="text-slate-500 text-xs">زمان</div><div class="font-medium">' + e.when + '</div></div>'
    + '</div>'
    + '</div>';
}

// ---- The recordings list ----------------------------------------------------

// The record's check box for the selection, named with its call.
function selectBox(index, r) {
  const call = [shownNumber(r), r.Date, r.Time].filter(Boolean).join(' ');
  return `<input type="checkbox" data-select="${index}"${isSelected(r) ? ' checked' : ''} aria-label="${escapeForHTML('انتخاب تماس ' + call)}" class="w-4 h-4 align-middle me-2 accent-brand-600">`;
}

// `number` is the row's 1-based place in the filtered list, `index` the
// record's position in RECORDS.
export function listRow(r, number, index) {
  const cell = (content) => `<td class="px-5 py-3">${content}</td>`;
  return (
    `<tr data-record="${index}">` +
    cell(selectBox(index, r) + toFarsiGrouped(number) + noteMarks(r)) +
    cell(numberWithName(r.CallerNumber)) +
    cell(numberWithName(r.CalledNumber)) +
    cell(channelText(r)) +
    cell(statusBadge(r.Dir ?? '')) +
    cell(durationText(r)) +
    cell(escapeForHTML(valueOrDash(r.Date))) +
    cell(escapeForHTML(valueOrDash(r.Time))) +
    `<td class="px-5 py-3 text-left">${playButton(index, r)}</td>` +
    '</tr>'
  );
}

export function listCard(r, number, index) {
  const pair = (label, value) =>
    `<div class="min-w-0"><div class="text-slate-500 text-xs">${label}</div><div class="font-medium break-words">${value}</div></div>`;
  return (
    `<div data-record="${index}" class="border border-slate-200 rounded-lg p-4">` +
    '<div class="flex items-center justify-between mb-3">' +
    `<div class="flex items-center gap-2">${selectBox(index, r)}<span class="text-xs text-slate-400">#${toFarsiGrouped(number)}</span>${statusBadge(r.Dir ?? '')}${noteMarks(r)}</div>` +
    playButton(index, r) +
    '</div>' +
    '<div class="grid grid-cols-2 gap-y-2 gap-x-3 text-sm">' +
    pair('شماره مبدا', numberWithName(r.CallerNumber)) +
    pair('شماره تماس', numberWithName(r.CalledNumber)) +
    pair('کانال', channelText(r)) +
    pair('مدت', durationText(r)) +
    pair('تاریخ', escapeForHTML(valueOrDash(r.Date))) +
    pair('زمان', escapeForHTML(valueOrDash(r.Time))) +
    '</div>' +
    '</div>'
  );
}

const NO_MATCH = 'هیچ ضبطی با فیلترهای شما مطابقت ندارد';
export const EMPTY_LIST_ROW = `<tr><td colspan="9" class="px-5 py-10 text-center text-slate-400">${NO_MATCH}</td></tr>`;
export const EMPTY_LIST_CARD = `<div class="text-center text-slate-400 py-10">${NO_MATCH}</div>`;

// Page numbers shown: the first, the last, and two on each side of the current
// one, with a gap mark where numbers are left out.
export function pageNumbersHTML(pages, current) {
  const shown = [];
  for (let p = 0; p < pages; p++) {
    if (p === 0 || p === pages - 1 || Math.abs(p - current) <= 2) shown.push(p);
  }
  let html = '';
  let previous = -1;
  for (const p of shown) {
    if (p - previous > 1) html += '<span class="px-1" aria-hidden="true">…</span>';
    const here = p === current;
    html +=
      `<button type="button" data-rec-page="${p}"${here ? ' aria-current="page"' : ''} aria-label="صفحه ${toFarsiGrouped(p + 1)}" ` +
      `class="min-w-[2rem] px-2 py-1.5 border rounded-lg ${here ? 'bg-brand-600 border-brand-600 text-white' : 'border-slate-200 hover:bg-slate-50'}">` +
      `${toFarsiGrouped(p + 1)}</button>`;
    previous = p;
  }
  return html;
}

// ---- The playlist -------------------------------------------------------------

// Item i of the playlist; `current` is the item playing, `failed` one that
// could not be played.
export function playlistItem(r, i, { current, failed }) {
  const look = current ? 'border-brand-300 bg-brand-50' : 'border-slate-200 hover:bg-slate-50';
  const when = [r.Date, r.Time].filter(Boolean).map(escapeForHTML).join(' ') || '—';
  const failedMark = failed ? '<span class="pl-failed text-xs font-medium text-red-600 ms-2">پخش نشد</span>' : '';
  return (
    `<button type="button" onclick="jumpTo(${i})"${current ? ' aria-current="true"' : ''} class="w-full text-right flex items-center justify-between gap-2 px-3 py-2 rounded-lg border [content-visibility:auto] [contain-intrinsic-size:auto_54px] ${look}">` +
    '<div class="min-w-0">' +
    `<div class="text-sm font-medium text-slate-900 truncate">${numberWithName(shownNumber(r))}${noteMarks(r)}${failedMark}</div>` +
    `<div class="text-xs text-slate-500">${numberKind(r)} • <bdi>${escapeForHTML(r.Channel ?? '')}</bdi></div>` +
    '</div>' +
    '<div class="shrink-0 text-xs text-slate-400 text-left">' +
    `<div>${when}</div>` +
    `<div>${durationText(r)}</div>` +
    '</div>' +
    '</button>'
  );
}

expose({ escapeForHTML, statusBadge, pageNumbersHTML });
