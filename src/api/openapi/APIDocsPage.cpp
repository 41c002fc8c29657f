/*
 * Serves the API's OpenAPI document and an HTML page that turns it into an interactive reference
 * in the browser. The page starts by fetching /openapi.json, keeps the parsed result in its
 * script's spec variable, and draw() then builds the guide, the navigation and one card per tagged
 * operation. Each card's fields feed requestOf(), which both Send and the curl preview use, so the
 * two agree on method, address and body. The typed key is the other state the cards share: Send
 * puts it in the header, while the curl text shows a shell variable in its place.
 */
#include "api/openapi/APIDocsPage.h"

#include "api/openapi/OpenAPI.h"

namespace qb {

// Builds a new tree on each call; only the base URL and the stored version vary. The page's script
// relies on its shape: an operation is drawn only under a tag listed in the top-level tags,
// operationId becomes the card's element id and the navigation fragment, so it has to be unique,
// and a $ref is looked up under components.schemas by its last path segment. A list answer is
// recognised by properties.items.items holding a $ref. Sample bodies take the required fields, or
// the first two when no required list exists, and stop below depth 3, so a schema that contains
// itself still gives a finite sample.
JSONValue APIDocsPage::openAPIDocument(const QString& baseURL) const { return OpenAPI::document(baseURL, m_version); }

// Hands out the text with the placeholder still in it, so the caller has to put the base URL in
// before sending. Left in place, the script's BASE would not be an address and its first fetch, of
// /openapi.json, could not find the schema. The URL must not end in a slash, because the script
// appends paths that start with one. The text is filled during static initialisation, so another
// file's static initialiser must not call this. The literal runs until a closing parenthesis
// followed by page and a double quote, a sequence the HTML, styles and script must therefore never
// contain.
QString APIDocsPage::page() const { return text; }

// One self-contained document: its styles, its script and its Markdown renderer are inside it,
// so the page fetches nothing but the API it documents.
const QString APIDocsPage::text = QString::fromUtf8(R"page(<!-- Rendered by Quillbarrow. Everything below is served from the app; the page loads nothing from anywhere else. -->
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Quillbarrow API</title>
<style>
:root {
  --bg: #f6f6f7; --panel: #ffffff; --ink: #1c1c1e; --dim: #6b6b70; --line: #e0e0e3;
  --accent: #2f6feb; --accent-soft: #e8f0ff; --code-bg: #f2f2f4;
  --get: #2f6feb; --post: #1f9254; --put: #b06a12; --patch: #7a4bcc; --delete: #c2333a;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #17171a; --panel: #1f1f23; --ink: #ececf0; --dim: #9a9aa2; --line: #34343a;
    --accent: #6f9bff; --accent-soft: #24304a; --code-bg: #26262c;
    --get: #6f9bff; --post: #4fc07f; --put: #d9a04a; --patch: #a98cf0; --delete: #ef6d74;
  }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--ink); font: 15px/1.6 system-ui, -apple-system, "Segoe UI", sans-serif; }
code, pre, .mono, input.mono, textarea { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, monospace; font-size: 13px; }
a { color: var(--accent); text-decoration: none; }
a:hover { text-decoration: underline; }
header { position: sticky; top: 0; z-index: 2; display: flex; align-items: center; gap: 14px; padding: 10px 22px;
  background: var(--panel); border-bottom: 1px solid var(--line); }
header h1 { font-size: 17px; margin: 0; }
header .base { color: var(--dim); font-size: 12px; }
header .gap { flex: 1; }
.keybox { display: flex; align-items: center; gap: 8px; }
.keybox label { font-size: 12px; color: var(--dim); }
#key { width: 260px; padding: 5px 8px; border: 1px solid var(--line); border-radius: 6px; background: var(--bg); color: var(--ink); }
button { font: inherit; font-size: 13px; padding: 5px 12px; border-radius: 6px; border: 1px solid var(--accent);
  background: var(--accent); color: #fff; cursor: pointer; }
button.outline { background: transparent; color: var(--accent); }
button:hover { filter: brightness(1.08); }
:focus-visible { outline: 2px solid var(--accent); outline-offset: 1px; }
.pill { font-size: 12px; padding: 2px 9px; border-radius: 999px; border: 1px solid var(--line); color: var(--dim); white-space: nowrap; }
.pill.good { color: var(--post); border-color: var(--post); }
.pill.bad { color: var(--delete); border-color: var(--delete); }
.layout { display: flex; gap: 22px; max-width: 1180px; margin: 0 auto; padding: 22px; }
nav { width: 220px; flex: none; position: sticky; top: 64px; align-self: flex-start; max-height: calc(100vh - 80px); overflow-y: auto; font-size: 13px; }
nav h4 { text-transform: uppercase; font-size: 11px; letter-spacing: .06em; color: var(--dim); margin: 14px 0 4px; }
nav a { display: flex; gap: 8px; padding: 2px 6px; border-radius: 6px; color: var(--ink); }
nav a:hover { background: var(--accent-soft); text-decoration: none; }
nav a .verb { font-size: 10px; width: 44px; flex: none; padding-top: 2px; }
main { flex: 1; min-width: 0; }
.card { background: var(--panel); border: 1px solid var(--line); border-radius: 10px; margin-bottom: 14px; }
.guide { padding: 4px 22px 12px; }
.guide h2 { margin-top: 18px; }
pre { background: var(--code-bg); border-radius: 10px; padding: 10px 12px; overflow-x: auto; }
:not(pre) > code { background: var(--code-bg); padding: 1px 4px; border-radius: 4px; }
table { border-collapse: collapse; width: 100%; margin: 8px 0; font-size: 14px; }
th { background: var(--code-bg); text-align: left; }
th, td { border: 1px solid var(--line); padding: 4px 8px; vertical-align: top; }
.tag h2 { margin: 26px 0 10px; font-size: 20px; }
.tag h2 .about { color: var(--dim); font-size: 14px; font-weight: normal; }
.op .head { display: flex; align-items: baseline; gap: 12px; padding: 10px 16px; cursor: pointer; }
.op .head .verb { font-weight: bold; width: 56px; }
.op .head .summary { margin-left: auto; color: var(--dim); text-align: right; }
.op .body { display: none; padding: 0 16px 14px; border-top: 1px solid var(--line); }
.op.open .body { display: block; }
.verb.get { color: var(--get); } .verb.post { color: var(--post); } .verb.put { color: var(--put); }
.verb.patch { color: var(--patch); } .verb.delete { color: var(--delete); }
h3 { font-size: 14px; margin: 16px 0 4px; }
.required { color: var(--delete); font-size: 11px; margin-left: 6px; }
.type { color: var(--dim); }
.note { color: var(--dim); font-size: 13px; }
.try { background: var(--code-bg); border-radius: 10px; padding: 12px; margin-top: 14px; }
.try label { display: block; font-size: 12px; color: var(--dim); margin-top: 6px; }
.try input, .try textarea { width: 100%; padding: 5px 8px; border: 1px solid var(--line); border-radius: 6px; background: var(--panel); color: var(--ink); }
.try textarea { min-height: 110px; }
.try .buttons { display: flex; gap: 8px; margin: 10px 0; }
.status.good { color: var(--post); } .status.bad { color: var(--delete); }
</style>
</head>
<body>
<header>
  <h1>Quillbarrow API</h1>
  <span class="base mono">__BASE_URL__</span>
  <span class="gap"></span>
  <div class="keybox">
    <label for="key">x-api-key</label>
    <input id="key" class="mono" type="password" placeholder="paste your key" autocomplete="off" spellcheck="false">
    <button id="show" class="outline" type="button">Show</button>
    <span id="pill" class="pill">not checked</span>
  </div>
</header>
<div class="layout">
  <nav id="nav"></nav>
  <main id="main"><section class="card guide" id="guide"><p>Loading the schema…</p></section></main>
</div>
<script>
"use strict";
const BASE = "__BASE_URL__";
// The key lives in this page's memory only: never in local or session storage, never in a
// cookie, never in a command shown or copied. A reload asks for it again.
let apiKey = "";
let spec = null;
const METHODS = ["get", "post", "put", "patch", "delete"];
const KEY_VARIABLE = "$QUILLBARROW_KEY";

const $ = (id) => document.getElementById(id);
const escapeHTML = (text) => String(text).replace(/[&<>"']/g, (c) => ({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;"}[c]));

function inline(text) {
  let html = escapeHTML(text);
  html = html.replace(/`([^`]+)`/g, "<code>$1</code>");
  html = html.replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>");
  html = html.replace(/\[([^\]]+)\]\(([^)\s]+)\)/g, (all, label, target) =>
    /^(https?:|#|\/)/.test(target.replace(/&amp;/g, "&")) ? `<a href="${target}">${label}</a>` : all);
  return html;
}

function markdown(source) {
  const lines = String(source || "").split("\n");
  const out = [];
  let paragraph = [];
  let list = null;
  const flush = () => {
    if (paragraph.length) out.push(`<p>${inline(paragraph.join(" "))}</p>`);
    paragraph = [];
    if (list) out.push(`<ul>${list.map((item) => `<li>${inline(item)}</li>`).join("")}</ul>`);
    list = null;
  };
  const cells = (line) => line.trim().replace(/^\|/, "").replace(/\|$/, "").split("|").map((c) => c.trim());
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim().startsWith("```")) {
      flush();
      const code = [];
      for (i++; i < lines.length && !lines[i].trim().startsWith("```"); i++) code.push(lines[i]);
      out.push(`<pre><code>${escapeHTML(code.join("\n"))}</code></pre>`);
      continue;
    }
    const heading = /^(#{1,4})\s+(.*)$/.exec(line);
    if (heading) {
      flush();
      const level = heading[1].length + 1;
      out.push(`<h${level}>${inline(heading[2])}</h${level}>`);
      continue;
    }
    if (line.startsWith("|") && i + 1 < lines.length && /^[|\-: ]+$/.test(lines[i + 1]) && lines[i + 1].includes("-")) {
      flush();
      const head = cells(line);
      const rows = [];
      for (i += 2; i < lines.length && lines[i].startsWith("|"); i++) rows.push(cells(lines[i]));
      i--;
      out.push(`<table><thead><tr>${head.map((c) => `<th>${inline(c)}</th>`).join("")}</tr></thead><tbody>` +
        rows.map((r) => `<tr>${r.map((c) => `<td>${inline(c)}</td>`).join("")}</tr>`).join("") + "</tbody></table>");
      continue;
    }
    const bullet = /^[-*] (.*)$/.exec(line);
    if (bullet) {
      if (paragraph.length) { out.push(`<p>${inline(paragraph.join(" "))}</p>`); paragraph = []; }
      (list = list || []).push(bullet[1]);
      continue;
    }
    if (line.trim() === "") { flush(); continue; }
    paragraph.push(line.trim());
  }
  flush();
  return out.join("\n");
}

const schemaName = (ref) => String(ref).split("/").pop();
const resolve = (schema) => (schema && schema.$ref ? (spec.components.schemas[schemaName(schema.$ref)] || {}) : schema || {});

function typeLabel(schema) {
  if (!schema) return "any";
  if (schema.$ref) return schemaName(schema.$ref);
  if (schema.type === "array") {
    const item = schema.items || {};
    return (item.$ref ? schemaName(item.$ref) : item.type || "any") + "[]";
  }
  if (schema.enum) return schema.enum.join(" | ");
  if (schema.format) return `${schema.type} (${schema.format})`;
  return schema.type || "any";
}

function fieldTable(schema) {
  const resolved = resolve(schema);
  const required = resolved.required || [];
  const rows = Object.entries(resolved.properties || {}).map(([name, property]) => {
    const description = property.description || resolve(property).description || "";
    return `<tr><td><code>${escapeHTML(name)}</code>${required.includes(name) ? '<span class="required">required</span>' : ""}</td>` +
      `<td class="type mono">${escapeHTML(typeLabel(property))}</td><td>${inline(description)}</td></tr>`;
  });
  return rows.length ? `<table><tbody>${rows.join("")}</tbody></table>` : "";
}

function parameterTable(parameters, markRequired) {
  if (!parameters.length) return "";
  return `<table><tbody>${parameters.map((p) =>
    `<tr><td><code>${escapeHTML(p.name)}</code>${markRequired ? '<span class="required">required</span>' : ""}</td>` +
    `<td class="type mono">${escapeHTML(typeLabel(p.schema))}</td><td>${inline(p.description || "")}</td></tr>`).join("")}</tbody></table>`;
}

function example(schema, depth) {
  if (depth > 3 || !schema) return undefined;
  const resolved = resolve(schema);
  if (resolved.properties) {
    const names = Object.keys(resolved.properties);
    const chosen = resolved.required ? resolved.required : names.slice(0, 2);
    const out = {};
    for (const name of chosen) {
      const value = example(resolved.properties[name], depth + 1);
      if (value !== undefined) out[name] = value;
    }
    return out;
  }
  if (resolved.type === "array") {
    const item = example(resolved.items, depth + 1);
    return item === undefined ? [] : [item];
  }
  if (resolved.enum) return resolved.enum[0];
  if (resolved.type === "boolean") return true;
  if (resolved.type === "integer" || resolved.type === "number") return 0;
  if (resolved.format === "date-time") return new Date().toISOString();
  return "";
}

function answerSection(operation) {
  const response = (operation.responses || {})["200"] || (operation.responses || {})["201"];
  const schema = response && response.content && response.content["application/json"] && response.content["application/json"].schema;
  if (!schema) return "";
  if (schema.$ref) return `<h3>Answers with — ${escapeHTML(schemaName(schema.$ref))}</h3>${fieldTable(schema)}`;
  const items = schema.properties && schema.properties.items && schema.properties.items.items;
  const name = items && items.$ref ? schemaName(items.$ref) : "items";
  return `<h3>Answers with — a page of ${escapeHTML(name)}</h3>${items && items.$ref ? fieldTable(items) : ""}` +
    '<p class="note">…in <code>items</code>, beside the <code>pagination</code> envelope every list in this API carries.</p>';
}

function card(op) {
  const { path, method, operation } = op;
  const parameters = operation.parameters || [];
  const pathParameters = parameters.filter((p) => p.in === "path");
  const queryParameters = parameters.filter((p) => p.in === "query");
  const body = operation.requestBody && operation.requestBody.content["application/json"].schema;
  const fields = [
    ...pathParameters.map((p) => `<label>${escapeHTML(p.name)}<input class="mono" data-in="path" data-name="${escapeHTML(p.name)}" placeholder="required"></label>`),
    ...queryParameters.map((p) => `<label>${escapeHTML(p.name)}<input class="mono" data-in="query" data-name="${escapeHTML(p.name)}" placeholder="${escapeHTML(p.schema && p.schema.default !== undefined ? String(p.schema.default) : "optional")}"></label>`),
    body ? `<label>body<textarea data-in="body" spellcheck="false">${escapeHTML(JSON.stringify(example(body, 0), null, 2))}</textarea></label>` : "",
  ].join("");
  return `<section class="card op" id="${operation.operationId}" data-path="${escapeHTML(path)}" data-method="${method}">
    <div class="head"><span class="verb mono ${method}">${method.toUpperCase()}</span><span class="mono">${escapeHTML(path)}</span><span class="summary">${escapeHTML(operation.summary || "")}</span></div>
    <div class="body">
      ${operation.description ? markdown(operation.description) : ""}
      ${pathParameters.length ? `<h3>Path</h3>${parameterTable(pathParameters, true)}` : ""}
      ${queryParameters.length ? `<h3>Query</h3>${parameterTable(queryParameters, false)}` : ""}
      ${body ? `<h3>Body — ${escapeHTML(typeLabel(body))}</h3>${fieldTable(body)}` : ""}
      ${answerSection(operation)}
      <div class="try">
        ${fields}
        <div class="buttons"><button type="button" data-act="send">Send</button><button type="button" class="outline" data-act="copy">Copy as curl</button></div>
        <pre><code class="curl"></code></pre>
        <div class="result"></div>
      </div>
    </div>
  </section>`;
}

function requestOf(section) {
  let path = section.dataset.path;
  const query = [];
  let body = "";
  for (const field of section.querySelectorAll("[data-in]")) {
    if (field.dataset.in === "path") {
      const value = field.value.trim();
      path = path.split(`{${field.dataset.name}}`).join(encodeURIComponent(value === "" ? "…" : value));
    } else if (field.dataset.in === "query") {
      if (field.value.trim() !== "") query.push(`${encodeURIComponent(field.dataset.name)}=${encodeURIComponent(field.value.trim())}`);
    } else {
      body = field.value;
    }
  }
  return { method: section.dataset.method.toUpperCase(), url: BASE + path + (query.length ? "?" + query.join("&") : ""), body };
}

const singleQuoted = (text) => "'" + String(text).split("'").join("'\\''") + "'";

function curlOf(section) {
  const request = requestOf(section);
  // The shell expands the key variable only outside single quotes, so the header is double-quoted.
  let command = `curl -s -X ${request.method} ${singleQuoted(request.url)} \\\n  -H "x-api-key: ${KEY_VARIABLE}"`;
  if (request.body !== "" && request.method !== "GET")
    command += ` \\\n  -H 'content-type: application/json' \\\n  -d ${singleQuoted(request.body)}`;
  return command;
}

function refreshCurl() {
  for (const section of document.querySelectorAll(".op")) section.querySelector(".curl").textContent = curlOf(section);
}

function setPill(text, style) {
  const pill = $("pill");
  pill.textContent = text;
  pill.className = "pill" + (style ? " " + style : "");
}

async function send(section) {
  const request = requestOf(section);
  const result = section.querySelector(".result");
  result.innerHTML = "<p class=\"note\">Sending…</p>";
  const headers = { "x-api-key": apiKey };
  const init = { method: request.method, headers };
  if (request.body !== "" && request.method !== "GET" && request.method !== "HEAD") {
    headers["content-type"] = "application/json";
    init.body = request.body;
  }
  const started = performance.now();
  try {
    const response = await fetch(request.url, init);
    const bytes = new Uint8Array(await response.arrayBuffer());
    const elapsed = Math.round(performance.now() - started);
    let text = new TextDecoder().decode(bytes);
    try { text = JSON.stringify(JSON.parse(text), null, 2); } catch (e) { /* shown as received */ }
    const good = response.status >= 200 && response.status < 300;
    result.innerHTML = `<p class="status ${good ? "good" : "bad"}">${response.status} ${escapeHTML(response.statusText)} · ${elapsed} ms · ${bytes.length} bytes</p><pre><code>${escapeHTML(text)}</code></pre>`;
    if (response.status === 401) setPill("key refused", "bad");
    else if (good) setPill("key works", "good");
    else setPill("sent", "");
  } catch (error) {
    result.innerHTML = `<p class="status bad">Could not reach the server</p><pre><code>${escapeHTML(error.message || error)}</code></pre>`;
  }
}

async function copyCurl(section, button) {
  const command = curlOf(section);
  try {
    await navigator.clipboard.writeText(command);
  } catch (error) {
    const area = document.createElement("textarea");
    area.value = command;
    document.body.appendChild(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
  button.textContent = "Copied";
  setTimeout(() => { button.textContent = "Copy as curl"; }, 1200);
}

function openFragment(scroll) {
  const id = decodeURIComponent(location.hash.slice(1));
  const section = id && document.getElementById(id);
  if (!section || !section.classList.contains("op")) return;
  section.classList.add("open");
  if (scroll) section.scrollIntoView();
}

function draw() {
  $("guide").innerHTML = `<h1>${escapeHTML(spec.info.title)} ${escapeHTML(spec.info.version)}</h1>${markdown(spec.info.description)}`;
  const operations = [];
  for (const [path, item] of Object.entries(spec.paths || {}))
    for (const method of METHODS)
      if (item[method]) operations.push({ path, method, operation: item[method] });
  const nav = [];
  const main = [];
  for (const tag of spec.tags || []) {
    const tagged = operations.filter((op) => (op.operation.tags || []).includes(tag.name));
    if (!tagged.length) continue;
    nav.push(`<h4>${escapeHTML(tag.name)}</h4>` + tagged.map((op) =>
      `<a href="#${op.operation.operationId}"><span class="verb mono ${op.method}">${op.method.toUpperCase()}</span><span>${escapeHTML(op.operation.summary || "")}</span></a>`).join(""));
    main.push(`<div class="tag"><h2>${escapeHTML(tag.name)} <span class="about">— ${escapeHTML(tag.description || "")}</span></h2>${tagged.map(card).join("")}</div>`);
  }
  $("nav").innerHTML = nav.join("");
  $("main").insertAdjacentHTML("beforeend", main.join(""));
  for (const section of document.querySelectorAll(".op")) {
    section.querySelector(".head").addEventListener("click", () => section.classList.toggle("open"));
    const panel = section.querySelector(".try");
    panel.addEventListener("click", (event) => event.stopPropagation());
    panel.addEventListener("input", refreshCurl);
    panel.querySelector('[data-act="send"]').addEventListener("click", () => send(section));
    const copy = panel.querySelector('[data-act="copy"]');
    copy.addEventListener("click", () => copyCurl(section, copy));
  }
  refreshCurl();
  openFragment(true);
  window.addEventListener("hashchange", () => openFragment(false));
}

$("key").addEventListener("input", () => {
  apiKey = $("key").value.trim();
  setPill("not checked", "");
  refreshCurl();
});
$("show").addEventListener("click", () => {
  const field = $("key");
  const hidden = field.type === "password";
  field.type = hidden ? "text" : "password";
  $("show").textContent = hidden ? "Hide" : "Show";
});

fetch(BASE + "/openapi.json")
  .then((response) => response.json())
  .then((document) => { spec = document; draw(); })
  .catch((error) => { $("guide").innerHTML = `<p>The schema could not be loaded: ${escapeHTML(error.message || error)}</p>`; });
</script>
</body>
</html>
)page");

} // namespace qb
