// Drives the MCP endpoint with the official TypeScript SDK's Streamable HTTP client, as an
// assistant would, and prints what it saw as one JSON object for the C++ test to check.
//   node mcp-client.mjs BASE_URL API_KEY
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [baseURL, key] = process.argv.slice(2);
const transport = new StreamableHTTPClientTransport(new URL(`${baseURL}/mcp`), {
  requestInit: { headers: { "x-api-key": key } },
});
const client = new Client({ name: "quillbarrow-test", version: "1.0.0" });

const seen = { calls: {} };
const call = async (label, name, args) => {
  try {
    const result = await client.callTool({ name, arguments: args });
    seen.calls[label] = { isError: result.isError === true, text: result.content?.[0]?.text ?? null };
  } catch (error) {
    seen.calls[label] = { thrown: true, code: error.code ?? null, message: String(error.message) };
  }
};

await client.connect(transport);
seen.server = client.getServerVersion();
seen.instructions = client.getInstructions();
seen.protocolVersion = transport.protocolVersion ?? null;
seen.tools = (await client.listTools()).tools.map((tool) => tool.name);

await call("status", "quillbarrow_status", {});
await call("search", "search_clipboard_history", { query: "cafe", limit: 5 });
await call("entry", "get_clipboard_entry", { id: process.env.QB_ENTRY_ID });
await call("variables", "list_variables", { query: "greet" });
await call("variable", "get_variable", { name: "$greeting" });
await call("set", "set_clipboard", { text: "from the assistant" });
await call("secret", "get_variable", { name: "!note" });
await call("badLimit", "search_clipboard_history", { limit: 0 });

await client.close();
process.stdout.write(JSON.stringify(seen));
