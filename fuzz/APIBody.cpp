// Feeds arbitrary bytes as the body of a request to each typed body reader of the API, and on
// to the records the handlers make of them: every refusal is an APIFault with a 4xx status,
// never a crash or another exception.
#include "FuzzSupport.h"
#include "api/APIFault.h"
#include "api/resources/AbbreviationInput.h"
#include "api/resources/ActionInput.h"
#include "api/resources/ClipboardInput.h"
#include "api/resources/EntryUpdateInput.h"
#include "api/http/HTTPRequest.h"
#include "api/resources/PinInput.h"
#include "api/resources/RecordingInput.h"
#include "api/resources/TriggerInput.h"
#include "api/resources/VariableInput.h"

namespace {

template <class T, class Use> void readAs(const qb::HTTPRequest& request, Use use)
{
    try {
        use(request.requireJSON<T>());
    } catch (const qb::APIFault& fault) {
        qb::fuzz::require(fault.status >= 400 && fault.status < 500 && !fault.message.isEmpty());
    }
}

void ignore(const auto&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the record; the rest is the body.
    qb::HTTPRequest request;
    request.method = QStringLiteral("POST");
    request.body = qb::fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0: readAs<qb::AbbreviationInput>(request, [](const auto& in) { (void)in.abbreviation(); }); break;
    case 1: readAs<qb::ActionInput>(request, [](const auto& in) { (void)in.action(); }); break;
    case 2: readAs<qb::ClipboardInput>(request, ignore<qb::ClipboardInput>); break;
    case 3: readAs<qb::EntryUpdateInput>(request, ignore<qb::EntryUpdateInput>); break;
    case 4: readAs<qb::PinInput>(request, ignore<qb::PinInput>); break;
    case 5: readAs<qb::RecordingInput>(request, ignore<qb::RecordingInput>); break;
    case 6: readAs<qb::TriggerInput>(request, [](const auto& in) { (void)in.trigger(); }); break;
    default: readAs<qb::VariableInput>(request, ignore<qb::VariableInput>); break;
    }
    return 0;
}
