// Recordings dated before 1601, the first year Windows' own time conversions
// hold, get their date and clock text like any other, on every system.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeFolder, removeFolder, startServer } from '../support/program.mjs';
import { get } from '../support/raw_http.mjs';

const recording = (when) => `RIFF\n${when}|Info|Card:2|Channel:5\n`;

test('instants before 1601 get their Jalali date and clock time', async () => {
  const dates = [
    // [written UTC time, Date, Time]
    ['1600/12/31 23:59:59', '۰۹۷۹/۱۰/۱۰', '۲۳:۵۹:۵۹'],
    ['1500/06/01 12:34:56', '۰۸۷۹/۰۳/۱۱', '۱۲:۳۴:۵۶'],
    ['0560/03/20 00:00:00', '-۰۶۱/۰۱/۰۱', '۰۰:۰۰:۰۰'],
    ['1601/01/01 00:00:00', '۰۹۷۹/۱۰/۱۱', '۰۰:۰۰:۰۰'],
  ];
  const files = Object.fromEntries(dates.map(([when], i) => [`r${i}.wav`, recording(when)]));
  const dir = makeFolder(files);
  const server = await startServer(dir, { TZ: 'UTC' });
  try {
    const records = JSON.parse((await get(server, '/api/records')).body.toString('utf8'));
    dates.forEach(([when, date, time], i) => {
      const record = records.find((r) => r.Filename === `r${i}.wav`);
      assert.ok(record, when);
      assert.deepEqual([record.Date, record.Time], [date, time], when);
    });
  } finally {
    await server.stop();
    removeFolder(dir);
  }
});
