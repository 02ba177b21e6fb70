// page-modules.mjs - the page's modules as built (build/wasm/web, or
// PAGE_DIR), imported by the node tests: what they test is what is served.
import {dirname, join, resolve} from "node:path";
import {fileURLToPath, pathToFileURL} from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const folder = process.env.PAGE_DIR || join(root, "build/wasm/web");

export const load = (name) => import(pathToFileURL(join(folder, name)).href);
