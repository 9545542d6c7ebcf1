#pragma once
// The results of a sweep as plain data: what was measured (content, levels, crowds, seeds), one row a run
// in level, starting crowd, seed order, and the runs that gave no result. The CSV, the shard files and the
// chart are all written from a SweepTable, so a merged table writes the same files as a whole run.
// Formats: docs/sweep.md.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace skycrowd::app {

/// One run of a sweep: `level` from 1, `units` the starting crowd (1..9), the bot's skill, `seed` the
/// run's seed.
struct SweepRun {
    int level = 1;
    int units = 1;
    BotSkill skill = BotSkill::Good;
    std::uint64_t seed = 0;
    bool operator==(const SweepRun&) const = default;
};

/// "level 3, 2 units, skill good, seed 7": how messages name a run.
std::string Describe(const SweepRun& run);

/// What a sweep measures. Two shards belong to one sweep when their SweepPlans are equal.
struct SweepPlan {
    std::string content;               // fingerprint of the content folder (ContentFingerprint)
    int levels = 0;                    // levels 1..levels of the build list
    int maxUnits = 9;                  // starting crowds 1..maxUnits
    std::vector<std::uint64_t> seeds;  // in the order given
    std::vector<BotSkill> skills{BotSkill::Good};  // in the order given
    bool operator==(const SweepPlan&) const = default;

    /// Every run, level by level, then crowd, then skill, then seed, skills and seeds in the given order.
    std::vector<SweepRun> Runs() const;
    /// The first line of the CSV and of a shard file ("# skycrowd sweep: content ..., levels ...").
    std::string HeaderLine() const;
    /// Reads a HeaderLine back; false (with a reason) when `line` is not one.
    static bool ParseHeaderLine(const std::string& line, SweepPlan& out, std::string& error);
};

/// Shard `index` of `count` (0 <= index < count): every count-th run from the index-th, so each shard holds
/// a mix of short and long levels.
struct SweepShard {
    int index = 0;
    int count = 1;
    bool Holds(std::size_t runIndex) const { return runIndex % std::size_t(count) == std::size_t(index); }
    /// "K/N" with 0 <= K < N <= 100000; false with a reason otherwise.
    static bool Parse(const std::string& text, SweepShard& out, std::string& error);
    /// "shard-K-of-N.csv"
    std::string FileName() const;
};

struct SweepRow {
    SweepRun run;
    LevelRecord record;  // result, atLanding, bossHp, seconds are kept
};

struct SweepFailure {
    SweepRun run;
    std::string error;
};

struct SweepTable {
    SweepPlan plan;
    std::vector<SweepRow> rows;          // runs that played to a level end, in SweepPlan::Runs() order
    std::vector<SweepFailure> failures;  // runs without a result, in the same order
};

/// A run's "level<sep>units<sep>skill<sep>seed".
std::string RunFieldsText(const SweepRun& run, char sep);
/// Reads RunFieldsText back from f[0..3]; false when a field does not fit.
bool ParseRunFields(const std::vector<std::string>& f, SweepRun& run);
/// What a run measured, "result<sep>unitsAtLanding<sep>bossHp<sep>seconds<sep>rows<sep>...": the columns
/// after the run's own; `exact` gives the digits that read back bit for bit, otherwise a reader's six.
std::string RecordFieldsText(const LevelRecord& record, char sep, bool exact);
/// Reads RecordFieldsText back from f[at..]; false when a field does not fit or some are missing or extra.
bool ParseRecordFields(const std::vector<std::string>& f, std::size_t at, LevelRecord& record);

/// sweep.csv: the header line, the column names, one row a run.
std::string SweepCsv(const SweepTable& table);

/// A shard file: like sweep.csv with the shard's line, exact values and the shard's failed runs.
std::string ShardFileText(const SweepTable& table, const SweepShard& shard);

/// Reads a shard file (named `name` in messages). False with "name: line N: what is wrong" otherwise.
bool ParseShardFile(const std::string& text, const std::string& name, SweepTable& table, SweepShard& shard,
                    std::string& error);

/// A shard file to be merged, as read from disk.
struct ShardInput {
    std::string name;  // the path, for messages
    std::string text;
};

/// Joins the shards of one sweep into the table of the whole run. Refuses (false, the reason naming the
/// file) a file that is not a shard, a shard of another sweep, a shard given twice, a missing shard, and a
/// shard that lacks some of its runs or holds runs of another.
bool MergeShards(const std::vector<ShardInput>& shards, SweepTable& out, std::string& error);

/// Writes `text` to `path` through a temporary file and a rename, so that a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace skycrowd::app
