// The one way the page's modules find their elements: by id, checked to be
// of the kind the caller works with.

/**
 * The element of the page with this id, of this kind.
 * @template {Element} T
 * @param {string} id
 * @param {{ new (...args: any[]): T }} kind
 * @returns {T}
 */
export function element(id, kind) {
  const found = document.getElementById(id);
  if (!(found instanceof kind)) throw new Error(`The page lacks its ${kind.name} #${id}`);
  return found;
}
