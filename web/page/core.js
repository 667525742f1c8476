// Loads the core (WebAssembly) and the program templates it patches. Every
// fact the page shows or checks comes from here: limits, defaults, the
// calculator rows, the palette and the messages.

// A tiny module whose one function uses a SIMD instruction (i8x16.splat): it
// validates only in a browser that runs WebAssembly SIMD.
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b, // type: () -> v128
  0x03, 0x02, 0x01, 0x00, // one function of that type
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // i32.const 0, i8x16.splat
]);

// The core built with SIMD where the browser runs it, else the plain one.
export function coreModuleUrl(wasm = globalThis.WebAssembly) {
  const simd = wasm.validate(SIMD_PROBE);
  return new URL(simd ? './quorvane_core.mjs' : './quorvane_core_plain.mjs', import.meta.url).href;
}

// The core's module, ready: its facts and functions, without templates.
export async function createCoreModule() {
  const { default: createQuorvaneCore } = await import(coreModuleUrl());
  return createQuorvaneCore();
}

export async function loadCore() {
  const module = await createCoreModule();
  const facts = module.facts();
  const core = new module.Core();
  await Promise.all(facts.calculators.map(async (row, index) => {
    const response = await fetch(row.templateName);
    if (!response.ok) throw new Error(`Error in data: ${row.templateName} (${response.status})`);
    const problem = core.loadTemplate(index, new Uint8Array(await response.arrayBuffer()));
    if (problem) throw new Error(`Error in data: ${row.templateName}: ${problem}`);
  }));
  return { facts, core, checkSettings: module.checkSettings, module };
}
