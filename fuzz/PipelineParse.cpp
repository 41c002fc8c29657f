// Feeds arbitrary text to the pipeline parser and the search bar's editing aids: no crash, a
// refusal only as a ParseError, and steps that join back into a text of the same steps.
#include "FuzzSupport.h"
#include "engine/Pipeline.h"
#include "models/Action.h"

using qb::Pipeline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = qb::fuzz::text(data, size);
    try {
        (void)Pipeline::parse(text);
    } catch (const Pipeline::ParseError& error) {
        qb::fuzz::require(!error.description().isEmpty());
    }
    const QStringList steps = Pipeline::splitIntoSteps(Pipeline::splitDestination(text).body);
    qb::fuzz::require(Pipeline::splitIntoSteps(Pipeline::joinSteps(steps)) == steps);
    (void)Pipeline::looksLikePipeline(text);
    (void)Pipeline::openSubstitution(text);
    (void)Pipeline::trailingFilterFragment(text);
    (void)Pipeline::trailingReferenceFragment(text);
    (void)Pipeline::trailingDestinationFragment(text);
    (void)Pipeline::replacingTrailingFilter(text, u"upper");
    (void)Pipeline::replacingTrailingReference(text, u"$name");
    (void)Pipeline::replacingTrailingDestination(text, u"@list");
    (void)Pipeline::referenceInsideText(text);
    (void)Pipeline::substitutions(text);
    static const std::vector<qb::Action> actions = qb::Action::standardLibrary();
    (void)Pipeline::review(text, u"", actions, false);
    return 0;
}
