// Reads the catalogue run's console lines of a run that may go on serving.
import { spawnPlayer } from '../support/program.mjs';

// A run that finds records goes on into the serving phase, which does not
// end by itself: read until the first line after the catalogue's own lines
// (or the end), then stop the process.
export function runCatalogueLines(cwd) {
  return new Promise((resolvePromise, reject) => {
    const child = spawnPlayer({ cwd, env: { ...process.env, PATH: '/nonexistent' } });
    let stdout = '';
    const finish = () => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      resolvePromise(stdout.split('\n').slice(0, -1));
    };
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no end of the catalogue lines: ${stdout}`));
    }, 30000);
    child.stdout.on('data', (d) => {
      stdout += d;
      const lines = stdout.split('\n').slice(0, -1);
      const found = lines.findIndex((line) => line.startsWith('📁 Found'));
      if (found >= 0 && lines.slice(found + 1).some((line) => !line.startsWith('⚠️ Skipping'))) finish();
    });
    child.on('error', reject);
    child.on('close', finish);
  });
}
