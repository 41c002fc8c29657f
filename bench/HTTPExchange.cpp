// Reading a request and writing its answer, the work the server's queue and the handler do
// for every API call.
#include "api/APIFault.h"
#include "api/resources/APIPage.h"
#include "api/http/HTTPRequestParser.h"
#include "api/http/HTTPResponse.h"

#include <benchmark/benchmark.h>

using namespace qb;

namespace {

const QByteArray typicalGet = "GET /v1/history?limit=50&offset=100&q=hello+world HTTP/1.1\r\n"
                              "Host: 127.0.0.1:28787\r\n"
                              "User-Agent: curl/7.88.1\r\n"
                              "Accept: */*\r\n"
                              "x-api-key: 0123456789abcdef0123456789abcdef\r\n"
                              "\r\n";

// The Content-Length is taken from the same count as the filler body, so the request is complete
// exactly when its last byte has been appended.
QByteArray post(qsizetype bodyBytes)
{
    return "POST /v1/variables/note HTTP/1.1\r\nHost: 127.0.0.1:28787\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n\r\n" + QByteArray(bodyBytes, 'x');
}

void parseTypicalGet(benchmark::State& state)
{
    HTTPRequestParser parser;
    // Filled once, ahead of the loop, so the iterations time parse() without the cost of supplying
    // the bytes.
    parser.buffer = typicalGet;
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse());
}
BENCHMARK(parseTypicalGet);

// The connection asks again after every 64 KiB chunk, so a large body is judged many times.
void parseBodyInChunks(benchmark::State& state)
{
    const QByteArray bytes = post(state.range(0));
    for (auto _ : state) {
        // A new parser each round starts from an empty buffer; the appends below are part of the
        // measured time.
        HTTPRequestParser parser;
        // mid() cuts the last piece short. With a 1 MiB body the head pushes the total just past
        // 16 full chunks, so parse() runs 17 times; with 1024 bytes it runs once.
        for (qsizetype at = 0; at < bytes.size(); at += 65536) {
            parser.buffer.append(bytes.mid(at, 65536));
            benchmark::DoNotOptimize(parser.parse());
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(parseBodyInChunks)->Arg(1024)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void answerPageOfFaults(benchmark::State& state)
{
    HTTPRequest request;
    request.query = {{"limit", "200"}};
    // The elements are all zero, so each body built from them carries the same message, with 0 in
    // place of %1.
    std::vector<int> list(1000);
    for (auto _ : state) {
        const auto page = APIPage<APIFault::Body>::of(list, request, [](int n) {
            return APIFault::Body{"not_found", QStringLiteral("There is no “%1” in this API.").arg(n), 404};
        });
        // Building the page and turning it into JSON are both timed; the temporary response lives
        // until this statement ends.
        benchmark::DoNotOptimize(HTTPResponse::json(page).data());
    }
}
BENCHMARK(answerPageOfFaults)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
