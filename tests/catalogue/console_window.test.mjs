// Started by a double-click, the program has a console window of its own,
// which closes when the program ends: an early end waits for Enter first, so
// that the user can read why. Under Wine a pseudo-terminal gives the program
// such a console; with pipes (every other test) nothing waits.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { makeFolder, playerPath, removeFolder, viaRunner } from '../support/program.mjs';

const script = '/usr/bin/script';
const skip = (!viaRunner && 'Windows under Wine only') || (!existsSync(script) && 'no script(1)');
const prompt = 'Press Enter to close this window.';

test('an early end in a console of its own waits for Enter', { skip }, async () => {
  const dir = makeFolder({ 'notes.txt': '' });
  try {
    // The terminal passes Enter on as a carriage return, as a console does.
    const command = `stty -icrnl; exec ${process.env.QUELLIN_RUNNER} '${playerPath}'`;
    const child = spawn(script, ['-qfec', command, '/dev/null'], { cwd: dir, env: { ...process.env } });
    let output = '';
    let exited = false;
    const closed = new Promise((resolvePromise) =>
      child.on('close', (status) => {
        exited = true;
        resolvePromise(status);
      }),
    );
    // Wine draws the console with cursor moves between the characters.
    const text = () => output.replace(/\x1b\[[?0-9;]*[a-zA-Z]/g, '');
    await new Promise((resolvePromise, reject) => {
      child.stdout.on('data', (d) => {
        output += d;
        if (text().replaceAll(' ', '').includes(prompt.replaceAll(' ', ''))) resolvePromise();
      });
      closed.then(() => reject(new Error(`ended without asking: ${text()}`)));
    });
    assert.match(text().replaceAll(' ', ''), /Noaudiofiles/);
    assert.equal(exited, false);
    child.stdin.write('\r');
    assert.equal(await closed, 0);
  } finally {
    removeFolder(dir);
  }
});
