/*
 * Turns sweep plans, runs and results into lines of text and back, and joins shard files into one
 * table. The writers and readers come in pairs, so a change to a field's order, range or precision
 * has to be made on both sides and in the column list. Text is split into lines or fields first,
 * then converted by strict number parsers that report failure through a bool. MergeShards parses
 * its inputs, settles which sweep they belong to, checks that the set of shards is complete, and
 * then places results by run number. That number comes from RunIndex, which must agree with the
 * order in which SweepPlan::Runs lists the runs.
 */
#include "app/sweep/SweepTable.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace skycrowd::app {
namespace {

constexpr const char* kHeaderPrefix = "# skycrowd sweep: ";
// Written as the column line and compared character for character when a shard is read, so
// renaming or reordering a column makes existing shard files unreadable. The first four names
// match RunFieldsText and the other ten match RecordFieldsText.
constexpr const char* kColumns =
    "level,units,skill,seed,result,unitsAtLanding,bossHp,seconds,rows,rowsPassed,peakRow,takeoff,bossFight,"
    "controlled";
constexpr std::size_t kRunFieldCount = 4;
constexpr std::size_t kRecordFieldCount = 10;
constexpr const char* kFailedPrefix = "# failed ";

// A final newline adds no empty last line, and empty text gives no lines. Blank lines in the
// middle are kept, so an index plus one is still the line number that messages show. A carriage
// return before the newline is dropped, which lets files with Windows line ends through.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Empty fields are kept: "a,,b" gives three fields, a trailing separator gives an empty last one,
// and an empty string gives one empty field. Callers can therefore read field 0 without a size
// check, and doubled separators reach the number parsers as empty text, which they refuse.
std::vector<std::string> SplitFields(const std::string& line, char by) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = line.find(by, at);
        out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

// Digits only (a leading '-' allowed): no spaces or '+' that strtoll would let through.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty() || !(std::isdigit((unsigned char)s[0]) ||
                       (s[0] == '-' && s.size() > 1 && std::isdigit((unsigned char)s[1]))))
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not reset it on success, so a value left by
    // an earlier call would look like a failure here.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The first character must be a digit because strtoull accepts a minus sign and wraps the value
// round, so "-1" would become the largest seed. A number above 64 bits is refused through errno.
bool ParseSeed(const std::string& s, std::uint64_t& out) {
    if (s.empty() || !std::isdigit((unsigned char)s[0])) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

// Looser than ParseInt: strtod also takes "nan", "inf" and leading spaces, and a huge value such
// as 1e999 comes back as infinity without an error. ParseShardFile tests for finite values itself
// for that reason.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !*end;
}

std::string Line(const std::string& name, std::size_t lineIndex) {
    return name + ": line " + std::to_string(lineIndex + 1) + ": ";
}

// Where a run stands in SweepPlan::Runs(), or -1 for a run the sweep does not have.
long long RunIndex(const SweepPlan& plan, const SweepRun& run) {
    if (run.level < 1 || run.level > plan.levels || run.units < 1 || run.units > plan.maxUnits) return -1;
    const auto skill = std::find(plan.skills.begin(), plan.skills.end(), run.skill);
    if (skill == plan.skills.end()) return -1;
    for (std::size_t s = 0; s < plan.seeds.size(); ++s)
        if (plan.seeds[s] == run.seed)
            return (((long long)(run.level - 1) * plan.maxUnits + (run.units - 1)) *
                        (long long)plan.skills.size() +
                    (long long)(skill - plan.skills.begin())) *
                       (long long)plan.seeds.size() +
                   (long long)s;
    return -1;
}

std::string SeedsText(const std::vector<std::uint64_t>& seeds) {
    std::string s;
    for (std::uint64_t seed : seeds) s += (s.empty() ? "" : " ") + std::to_string(seed);
    return s;
}

std::string SkillsText(const std::vector<BotSkill>& skills) {
    std::string s;
    for (BotSkill skill : skills) s += (s.empty() ? "" : " ") + std::string(SkillName(skill));
    return s;
}

// Which part of two different sweeps differs, for the message that refuses a foreign shard.
std::string Difference(const SweepPlan& a, const SweepPlan& b) {
    if (a.content != b.content) return "content " + a.content + ", not " + b.content;
    if (a.levels != b.levels) return std::to_string(a.levels) + " levels, not " + std::to_string(b.levels);
    if (a.maxUnits != b.maxUnits)
        return "units 1-" + std::to_string(a.maxUnits) + ", not 1-" + std::to_string(b.maxUnits);
    if (a.seeds != b.seeds) return "seeds " + SeedsText(a.seeds) + ", not " + SeedsText(b.seeds);
    return "skills " + SkillsText(a.skills) + ", not " + SkillsText(b.skills);
}

}  // namespace

std::string Describe(const SweepRun& run) {
    return "level " + std::to_string(run.level) + ", " + std::to_string(run.units) +
           (run.units == 1 ? " unit" : " units") + ", skill " + SkillName(run.skill) + ", seed " +
           std::to_string(run.seed);
}

std::string RunFieldsText(const SweepRun& run, char sep) {
    return std::to_string(run.level) + sep + std::to_string(run.units) + sep + SkillName(run.skill) + sep +
           std::to_string(run.seed);
}

// Needs at least four fields and ignores further ones, so a whole row can be passed as it is. The
// size is tested before f[2] is read, and `run` is written only once the four fields have been
// accepted.
bool ParseRunFields(const std::vector<std::string>& f, SweepRun& run) {
    long long level = 0, units = 0;
    const std::optional<BotSkill> skill = f.size() >= kRunFieldCount ? SkillFromName(f[2]) : std::nullopt;
    if (!skill || !ParseInt(f[0], 1, 1000000, level) || !ParseInt(f[1], 1, 9, units) ||
        !ParseSeed(f[3], run.seed))
        return false;
    run.level = int(level);
    run.units = int(units);
    run.skill = *skill;
    return true;
}

std::string RecordFieldsText(const LevelRecord& r, char sep, bool exact) {
    std::ostringstream s;
    if (exact) s.precision(17);
    // Without `exact` the stream keeps its default of six significant digits, so 0.1234567 is
    // written as 0.123457. With it, a double of 0.1 is written as 0.10000000000000001, which reads
    // back to the same value.
    const auto real = [&](double v, int digits) {
        // bossHp is a float: 9 digits read it back; the times are doubles.
        if (exact) s.precision(digits);
        s << v;
    };
    // An empty result is written as a word because ParseRecordFields refuses an empty field. It
    // reads back as "unfinished", not as empty, and writing it again gives the same text.
    s << (r.result.empty() ? "unfinished" : r.result) << sep << r.atLanding << sep;
    real(double(r.bossHp), 9);
    s << sep;
    real(r.seconds, 17);
    s << sep << r.rows << sep << r.rowsPassed << sep << r.peakRow << sep;
    real(r.takeoff, 17);
    s << sep;
    real(r.bossFight, 17);
    s << sep;
    real(r.controlled, 17);
    return s.str();
}

// The size must be exactly `at` plus ten, which catches a truncated row as well as one with extra
// fields; that test comes first because the others index into `f`. The result may be any non-empty
// word here, and ParseShardFile narrows it to the known three. The times are parsed straight into
// `r`, so after a false return it may be partly overwritten.
bool ParseRecordFields(const std::vector<std::string>& f, std::size_t at, LevelRecord& r) {
    long long atLanding = 0, rows = 0, passed = 0, peak = 0;
    double bossHp = 0;
    if (f.size() != at + kRecordFieldCount || f[at].empty() ||
        !ParseInt(f[at + 1], -1, 1000000000, atLanding) || !ParseDouble(f[at + 2], bossHp) ||
        !ParseDouble(f[at + 3], r.seconds) || !ParseInt(f[at + 4], 0, 1000000, rows) ||
        !ParseInt(f[at + 5], 0, 1000000, passed) || !ParseInt(f[at + 6], 0, 1000000, peak) ||
        !ParseDouble(f[at + 7], r.takeoff) || !ParseDouble(f[at + 8], r.bossFight) ||
        !ParseDouble(f[at + 9], r.controlled))
        return false;
    r.result = f[at];
    r.atLanding = int(atLanding);
    r.bossHp = float(bossHp);
    r.rows = int(rows);
    r.rowsPassed = int(passed);
    r.peakRow = int(peak);
    return true;
}

// The position in this list is a run's number: SweepShard::Holds divides the work by it and
// RunIndex recomputes it. Changing the loop order moves runs to other shards and needs the same
// change in RunIndex.
std::vector<SweepRun> SweepPlan::Runs() const {
    std::vector<SweepRun> runs;
    runs.reserve(std::size_t(levels) * std::size_t(maxUnits) * skills.size() * seeds.size());
    for (int level = 1; level <= levels; ++level)
        for (int units = 1; units <= maxUnits; ++units)
            for (BotSkill skill : skills)
                for (std::uint64_t seed : seeds) runs.push_back({level, units, skill, seed});
    return runs;
}

// Commas separate the five parts and spaces separate seeds and skills, so a comma inside the
// content text would keep the line from being read back. MergeShards also uses this line as a key
// to tell sweeps apart.
std::string SweepPlan::HeaderLine() const {
    return std::string(kHeaderPrefix) + "content " + content + ", levels " + std::to_string(levels) +
           ", units 1-" + std::to_string(maxUnits) + ", seeds " + SeedsText(seeds) + ", skills " +
           SkillsText(skills);
}

bool SweepPlan::ParseHeaderLine(const std::string& line, SweepPlan& out, std::string& error) {
    // Set before the checks so that each early return below already carries a reason; it is
    // cleared once the line has been accepted.
    error = "not a sweep file (its first line is not \"" + std::string(kHeaderPrefix) + "content ...\")";
    if (line.rfind(kHeaderPrefix, 0) != 0) return false;
    const std::vector<std::string> parts = SplitFields(line.substr(std::strlen(kHeaderPrefix)), ',');
    if (parts.size() != 5) return false;
    // Takes part `i` if it reads "key value", after dropping the one space that follows the comma.
    // The key has to be followed by a space, so "levels 3" gives "3" while "levels3" is refused.
    auto value = [&](std::size_t i, const char* key, std::string& v) {
        std::string p = parts[i];
        if (!p.empty() && p[0] == ' ') p.erase(0, 1);
        const std::string k = std::string(key) + " ";
        if (p.rfind(k, 0) != 0) return false;
        v = p.substr(k.size());
        return true;
    };
    std::string content, levels, units, seeds, skills;
    if (!value(0, "content", content) || !value(1, "levels", levels) || !value(2, "units", units) ||
        !value(3, "seeds", seeds) || !value(4, "skills", skills))
        return false;
    SweepPlan s;
    s.content = content;
    long long n = 0;
    if (content.empty() || !ParseInt(levels, 0, 1000000, n)) return false;
    s.levels = int(n);
    // The units are written as a range from 1, so "1-9" gives a maxUnits of 9; a range starting
    // elsewhere is refused.
    if (units.rfind("1-", 0) != 0 || !ParseInt(units.substr(2), 1, 9, n)) return false;
    s.maxUnits = int(n);
    // An empty list splits into one empty field, which ParseSeed refuses, so a header without
    // seeds is not accepted.
    for (const std::string& f : SplitFields(seeds, ' ')) {
        std::uint64_t seed = 0;
        if (!ParseSeed(f, seed)) return false;
        s.seeds.push_back(seed);
    }
    // A new SweepPlan already holds the Good skill. Without this, reading that skill from the line
    // would look like a duplicate and be refused.
    s.skills.clear();
    for (const std::string& f : SplitFields(skills, ' ')) {
        const std::optional<BotSkill> skill = SkillFromName(f);
        if (!skill || std::find(s.skills.begin(), s.skills.end(), *skill) != s.skills.end()) return false;
        s.skills.push_back(*skill);
    }
    out = std::move(s);
    error.clear();
    return true;
}

bool SweepShard::Parse(const std::string& text, SweepShard& out, std::string& error) {
    const std::vector<std::string> f = SplitFields(text, '/');
    long long k = -1, n = 0;
    // N is parsed first because it sets the upper limit for K: "2/3" is accepted, while "3/3"
    // fails against a limit of 2. The order of these tests matters, since each relies on the ones
    // before it.
    if (f.size() != 2 || !ParseInt(f[1], 1, 100000, n) || !ParseInt(f[0], 0, n - 1, k)) {
        error = "'" + text + "' is not K/N with 0 <= K < N <= 100000 (shards count from 0)";
        return false;
    }
    out = {int(k), int(n)};
    return true;
}

std::string SweepShard::FileName() const {
    return "shard-" + std::to_string(index) + "-of-" + std::to_string(count) + ".csv";
}

// Failed runs are left out of this file; ShardFileText is the writer that records them.
std::string SweepCsv(const SweepTable& table) {
    // Values as the stream prints them by default: the figures a designer reads, six digits at most.
    std::ostringstream csv;
    csv << table.plan.HeaderLine() << '\n' << kColumns << '\n';
    for (const SweepRow& r : table.rows)
        csv << RunFieldsText(r.run, ',') << ',' << RecordFieldsText(r.record, ',', false) << '\n';
    return csv.str();
}

std::string ShardFileText(const SweepTable& table, const SweepShard& shard) {
    // Exact values (they read back bit for bit), so a merge writes what the whole run would have written.
    std::string text = table.plan.HeaderLine() + "\n# shard " + std::to_string(shard.index) + "/" +
                       std::to_string(shard.count) + "\n" + kColumns + "\n";
    for (const SweepRow& r : table.rows)
        text += RunFieldsText(r.run, ',') + ',' + RecordFieldsText(r.record, ',', true) + '\n';
    // Failures are stored so that a merge can tell a run that failed from one that is missing.
    for (const SweepFailure& f : table.failures) {
        std::string why = f.error;
        // The reader works line by line, so a line break inside a reason would turn its remainder
        // into a separate, unreadable row.
        for (char& c : why)
            if (c == '\n' || c == '\r') c = ' ';
        text += kFailedPrefix + RunFieldsText(f.run, ',') + ": " + why + "\n";
    }
    return text;
}

// Expects the plan on the first line, the shard on the second, the columns on the third, then rows
// and failed runs in any order. Parsing stops at the first fault, and `table` may then hold the
// rows read so far, so callers should use it only after a true return.
bool ParseShardFile(const std::string& text, const std::string& name, SweepTable& table, SweepShard& shard,
                    std::string& error) {
    const std::vector<std::string> lines = SplitLines(text);
    table = {};
    if (lines.empty() || !SweepPlan::ParseHeaderLine(lines[0], table.plan, error)) {
        error = Line(name, 0) + (lines.empty() ? "empty, not a sweep shard" : error);
        return false;
    }
    if (lines.size() < 2 || lines[1].rfind("# shard ", 0) != 0 ||
        !SweepShard::Parse(lines[1].substr(8), shard, error)) {
        // Replaces the reason from SweepShard::Parse, so a missing line and a malformed K/N give
        // the same message.
        error = Line(name, 1) + "no \"# shard K/N\" line: a sweep's CSV, not a shard";
        return false;
    }
    if (lines.size() < 3 || lines[2] != kColumns) {
        error = Line(name, 2) + "the columns are not \"" + kColumns + "\"";
        return false;
    }
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        if (l.rfind(kFailedPrefix, 0) == 0) {
            const std::string rest = l.substr(std::strlen(kFailedPrefix));
            // The first ": " ends the run's fields, which contain no colon themselves, so the
            // reason may contain further ones.
            const std::size_t colon = rest.find(": ");
            SweepFailure f;
            if (colon == std::string::npos ||
                !ParseRunFields(SplitFields(rest.substr(0, colon), ','), f.run)) {
                error = Line(name, i) + "a failed run is not \"# failed level,units,skill,seed: why\"";
                return false;
            }
            f.error = rest.substr(colon + 2);
            table.failures.push_back(std::move(f));
            continue;
        }
        const std::vector<std::string> f = SplitFields(l, ',');
        SweepRow row;
        if (!ParseRunFields(f, row.run) || !ParseRecordFields(f, kRunFieldCount, row.record)) {
            error = Line(name, i) + "not a row of " + kColumns;
            return false;
        }
        // What no run can end with: a table built on it would chart nonsense.
        const std::string& result = f[kRunFieldCount];
        if (result != "won" && result != "lost" && result != "unfinished") {
            error = Line(name, i) + "result '" + result + "' is not won, lost or unfinished";
            return false;
        }
        // "nan" and "inf" get through ParseDouble, so they have to be stopped here.
        if (!std::isfinite(row.record.bossHp)) {
            error = Line(name, i) + "bossHp '" + f[kRunFieldCount + 2] + "' is not a finite number";
            return false;
        }
        struct Seconds {
            const char* column;
            double value;
            std::size_t field;  // after the run's fields
            double least;       // takeoff and bossFight are -1 for "never"
        };
        // `field` counts from the result column, so that the message can quote the text as it
        // stood in the file: for takeoff that is f[4 + 7], the twelfth column.
        for (const Seconds& t : {Seconds{"seconds", row.record.seconds, 3, 0.0},
                                 Seconds{"takeoff", row.record.takeoff, 7, -1.0},
                                 Seconds{"bossFight", row.record.bossFight, 8, -1.0},
                                 Seconds{"controlled", row.record.controlled, 9, 0.0}}) {
            // The test for a finite value is needed beside the lower limit, because a comparison
            // with NaN is false and would let it pass.
            if (!std::isfinite(t.value) || t.value < t.least) {
                error = Line(name, i) + t.column + " '" + f[kRunFieldCount + t.field] +
                        "' is not a finite number of seconds (" + (t.least < 0 ? "-1" : "0") + " or more)";
                return false;
            }
        }
        // The level is not among the record's own columns, so it is restored from the run; the
        // record counts levels from 0 and the run from 1.
        row.record.level = row.run.level - 1;
        table.rows.push_back(std::move(row));
    }
    return true;
}

bool MergeShards(const std::vector<ShardInput>& inputs, SweepTable& out, std::string& error) {
    if (inputs.empty()) {
        error = "no shard files to merge";
        return false;
    }
    std::vector<SweepTable> tables(inputs.size());
    std::vector<SweepShard> shards(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (!ParseShardFile(inputs[i].text, inputs[i].name, tables[i], shards[i], error)) return false;

    // One sweep: the same content, levels, crowds and seeds, cut into the same number of shards. The sweep
    // most files are of is the one to merge, so the odd file is the one named even when it comes first.
    std::map<std::string, std::pair<int, std::size_t>> kinds;  // header and count -> (files, first file)
    std::size_t ref = 0;
    // Counts the files of each kind and moves `ref` only when another kind has strictly more files
    // than the current one, so a tie keeps the earlier choice. With files of sweeps A, B, B, the
    // third brings B to 2 against 1, `ref` becomes 1, and the loop further down then names the
    // first file as the foreign one.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto& [files, first] =
            kinds.try_emplace(tables[i].plan.HeaderLine() + "\n" + std::to_string(shards[i].count), 0, i)
                .first->second;
        ++files;
        const auto& best = kinds.at(tables[ref].plan.HeaderLine() + "\n" + std::to_string(shards[ref].count));
        if (files > best.first) ref = first;
    }
    const SweepPlan& plan = tables[ref].plan;
    const int count = shards[ref].count;
    std::vector<int> holder(std::size_t(count), -1);  // shard index -> input
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!(tables[i].plan == plan)) {
            error = inputs[i].name + ": a shard of another sweep (" + Difference(tables[i].plan, plan) +
                    " as in " + inputs[ref].name + ")";
            return false;
        }
        if (shards[i].count != count) {
            error = inputs[i].name + ": shard " + std::to_string(shards[i].index) + "/" +
                    std::to_string(shards[i].count) + ", but " + inputs[ref].name + " is one of " +
                    std::to_string(count) + " shards";
            return false;
        }
        // The index is in range here: parsing kept it below the file's own count, and the check
        // above has shown that count to equal `count`.
        int& h = holder[std::size_t(shards[i].index)];
        if (h >= 0) {
            error = inputs[i].name + ": shard " + std::to_string(shards[i].index) + "/" +
                    std::to_string(count) + " given twice (also " + inputs[std::size_t(h)].name + ")";
            return false;
        }
        h = int(i);
    }
    // Gathers the missing names first, so one message lists them together.
    std::string missing;
    for (int k = 0; k < count; ++k)
        if (holder[std::size_t(k)] < 0)
            missing += (missing.empty() ? "" : ", ") + SweepShard{k, count}.FileName();
    if (!missing.empty()) {
        error = "shards missing: " + missing + " (of " + std::to_string(count) + ")";
        return false;
    }

    // Every run of a shard once, and only its own runs: a shard cut short or mixed up is refused.
    const std::vector<SweepRun> runs = plan.Runs();
    // Indexed by run number. `from` is the input that holds the run, and one of `rowOf` and
    // `failureOf` is the position in that input's rows or failures; -1 means not found yet.
    std::vector<int> rowOf(runs.size(), -1), failureOf(runs.size(), -1), from(runs.size(), -1);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Claims a run for input `i`, noting its position in `slot`. Rows and failures share
        // `from`, so a run listed both as a result and as a failure is refused as a duplicate too.
        auto place = [&](const SweepRun& run, std::vector<int>& slot, int at) {
            const long long r = RunIndex(plan, run);
            if (r < 0) {
                error = inputs[i].name + ": " + Describe(run) + " is not a run of this sweep";
                return false;
            }
            if (!shards[i].Holds(std::size_t(r))) {
                error = inputs[i].name + ": " + Describe(run) + " belongs to shard " +
                        std::to_string(r % count) + "/" + std::to_string(count);
                return false;
            }
            if (from[std::size_t(r)] >= 0) {
                error = inputs[i].name + ": " + Describe(run) + " twice";
                return false;
            }
            from[std::size_t(r)] = int(i);
            slot[std::size_t(r)] = at;
            return true;
        };
        for (std::size_t j = 0; j < tables[i].rows.size(); ++j)
            if (!place(tables[i].rows[j].run, rowOf, int(j))) return false;
        for (std::size_t j = 0; j < tables[i].failures.size(); ++j)
            if (!place(tables[i].failures[j].run, failureOf, int(j))) return false;
    }
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (from[r] < 0) {
            // The file to blame is the one that should hold the run: with 4 shards, run 10 belongs
            // to shard 10 % 4 = 2. The lookup is valid because missing shards were refused
            // earlier.
            const std::size_t i = std::size_t(holder[r % std::size_t(count)]);
            error = inputs[i].name + ": " + Describe(runs[r]) + " missing (a shard cut short?)";
            return false;
        }

    // `out` is first touched here, after the checks, so a refused merge leaves the caller's table
    // as it was.
    out = {};
    out.plan = plan;
    // Walking by run number restores the order of a whole run, whatever the order of the files or
    // of the rows inside them.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const SweepTable& t = tables[std::size_t(from[r])];
        if (rowOf[r] >= 0)
            out.rows.push_back(t.rows[std::size_t(rowOf[r])]);
        else
            out.failures.push_back(t.failures[std::size_t(failureOf[r])]);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file sits beside the target because a rename replaces a file in one step only
    // within a single file system. The process id keeps two processes writing the same path from
    // sharing a temporary file.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << text;
        // Output is buffered, so a full disk may show only when it is flushed; testing the stream
        // after this also covers a failed open. The target has not been touched at this point.
        f.flush();
        if (!f) {
            error = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    // The stream's scope has ended by now, so the file is closed before it takes the target's
    // name.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace skycrowd::app
