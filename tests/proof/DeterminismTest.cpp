// A whole level played by the bot, twice with the same seed in two processes: the traces, the reports and the
// stored documents are byte-identical. Another seed changes the play but not the start-up.
#include "engine/platform/KeyValueStore.h"
#include "tests/proof/ProofSupport.h"

namespace {

struct Played {
    proof::RunResult run;
    std::string trace;
    std::string document;  // the save document left in the store
};

struct Determinism : proof::TempDirTest {
    Played Play(const std::string& name, int seed) {
        const proof::fs::path saves = dir / name;
        const proof::fs::path trace = dir / (name + ".jsonl");
        Played p;
        p.run = proof::Skycrowd("--headless --quiet --bot --levels 1 --seed " + std::to_string(seed) +
                                    " --content " + std::string(SKYCROWD_CONTENT) + " --save-dir " +
                                    saves.string() + " --trace " + trace.string(),
                                "2>/dev/null");
        p.trace = proof::ReadText(trace);
        std::string error;
        if (auto store = engine::KeyValueStore::OpenReadOnly((saves / "skycrowd.db").string(), error))
            p.document = store->GetString("Data");
        return p;
    }
};

// Lines up to and including the first one holding `event`.
std::string Prefix(const std::string& trace, const std::string& event) {
    const std::size_t at = trace.find("\"event\":\"" + event + "\"");
    if (at == std::string::npos) return trace;
    return trace.substr(0, trace.find('\n', at) + 1);
}

TEST_F(Determinism, SameSeedRepeatsByteForByte) {
    const Played a = Play("a", 7);
    const Played b = Play("b", 7);
    ASSERT_EQ(a.run.code, 0) << a.run.out;
    ASSERT_EQ(b.run.code, 0) << b.run.out;
    ASSERT_NE(a.trace.find("\"event\":\"OnLevelEnd\""), std::string::npos) << "the level did not end:\n"
                                                                           << a.trace;
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.run.out, b.run.out);
    EXPECT_FALSE(a.document.empty());
    EXPECT_EQ(a.document, b.document);
}

TEST_F(Determinism, AnotherSeedChangesThePlayNotTheStartUp) {
    const Played a = Play("a", 7);
    const Played c = Play("c", 8);
    ASSERT_EQ(a.run.code, 0) << a.run.out;
    ASSERT_EQ(c.run.code, 0) << c.run.out;
    // Start-up and loading draw no random number.
    EXPECT_EQ(Prefix(a.trace, "OnLevelLoaded"), Prefix(c.trace, "OnLevelLoaded"));
    // Fight points on the boss's ring are drawn at random: some event lands elsewhere.
    EXPECT_NE(a.trace, c.trace);
}

}  // namespace
