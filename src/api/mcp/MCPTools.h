#pragma once

#include "api/JSONValue.h"
#include "api/mcp/MCPProtocol.h"

#include <QString>

#include <functional>
#include <vector>

namespace qb {

class APIStateResources;

/// One tool an assistant may call: its texts, its input schema and what a call does.
struct MCPTool {
    QString name;
    QString title;
    QString description;
    /// False only for the tool that changes something.
    bool readOnly = true;
    JSONValue inputSchema;
    /// The answer text of a call, written where the answer is sent: it reads only what the
    /// call gathered, so a huge value is clipped, counted and encoded off the main thread. An
    /// encoder failure passes.
    using Answer = std::function<QString()>;
    /// Carries out a call on the main thread and answers how to write its text; throws
    /// MCPError for a bad call and APIFault where the resources it goes through refuse.
    std::function<Answer(APIStateResources&, const MCPArguments&)> run;

    /// What tools/list shows of the tool.
    [[nodiscard]] JSONValue listing() const;

    /// An answer record as one compact JSON text with sorted keys. An encoder failure passes.
    [[nodiscard]] static QString json(const JSONValue& record);
};

/// The fixed table of the six tools.
namespace MCPTools {

/// The six, in the order tools/list gives them.
[[nodiscard]] const std::vector<MCPTool>& all();
/// The tool with exactly that name (case matters), or null.
[[nodiscard]] const MCPTool* named(const QString& name);

} // namespace MCPTools

} // namespace qb
