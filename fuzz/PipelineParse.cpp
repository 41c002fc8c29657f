// Feeds arbitrary text to the pipeline parser and the search bar's editing aids: no crash, a
// refusal only as a ParseError, and steps that join back into a text of the same steps.
#include "FuzzSupport.h"
#include "engine/PipelineEditing.h"
#include "engine/PipelineParser.h"
#include "engine/PipelineReview.h"
#include "models/Action.h"

namespace pipeline = qb::pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    try {
        (void)pipeline::parse(text);
    } catch (const pipeline::ParseError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
    const QStringList steps = pipeline::splitIntoSteps(pipeline::splitDestination(text).body);
    qb::fuzz::require(pipeline::splitIntoSteps(pipeline::joinSteps(steps)) == steps);
    (void)pipeline::looksLikePipeline(text);
    (void)pipeline::openSubstitution(text);
    (void)pipeline::trailingFilterFragment(text);
    (void)pipeline::trailingReferenceFragment(text);
    (void)pipeline::trailingDestinationFragment(text);
    (void)pipeline::replacingTrailingFilter(text, u"upper");
    (void)pipeline::replacingTrailingReference(text, u"$name");
    (void)pipeline::replacingTrailingDestination(text, u"@list");
    (void)pipeline::referenceInsideText(text);
    (void)pipeline::substitutions(text);
    static const std::vector<qb::Action> actions = qb::Action::standardLibrary();
    (void)pipeline::review(text, u"", actions, false);
    return 0;
}
