// The score server's handling of "tallowscores.php?package=": decoding the
// packed command and every command behind it, on an in-memory database.
// An input starting with "C" is taken as a plain command and packed first,
// so that the fuzzer reaches the command checks too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/tstring.h"
#include "engine/online/tallow_package.h"
#include "server/score_service.h"
#include "server/score_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<ZubrikServer::ScoreStore> store = [] {
        std::string error;
        return ZubrikServer::OpenScoreStore("sqlite::memory:", 1, error);
    }();
    static ZubrikServer::ScoreService service(*store, ZubrikServer::ServiceConfig());
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string package = input;
    if (!input.empty() && input[0] == 'C') {
        KX::TString packed;
        KX::EncodeTallowPackage(input.c_str() + 1, "pinecushion", packed);
        package = packed.c_str();
    }
    ZubrikServer::QueryParams params;
    params.emplace("package", package);
    const ZubrikServer::Reply reply = service.HandleTallowScores(params, "127.0.0.1", 1800000000);
    if (reply.status != 200 && reply.status != 400 && reply.status != 429 && reply.status != 503)
        __builtin_trap();
    // Replies never carry an address.
    if (reply.body.find('@') != std::string::npos)
        __builtin_trap();
    return 0;
}
