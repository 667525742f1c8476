// Loads the core (WebAssembly) and the program templates it patches. Every
// fact the page shows or checks comes from here: limits, defaults, the
// calculator rows, the palette and the messages.
import createQuorvaneCore from './quorvane_core.mjs';

export async function loadCore() {
  const module = await createQuorvaneCore();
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
