// The page's names that the markup, the tests and the benchmarks reach by
// name (click attributes in the markup call openPlayer, jumpTo and closePlaylist).
// The module that owns a name puts it on window; no module reads it back
// from there.

// Functions and values that are never reassigned (RECORDS is filled in place).
export function expose(names) {
  Object.assign(window, names);
}

// A variable of the owning module, read live and written through its setter
// (left out: read only).
export function exposeVariable(name, get, set) {
  Object.defineProperty(window, name, { get, set, configurable: true, enumerable: true });
}
