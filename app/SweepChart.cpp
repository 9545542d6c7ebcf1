/*
 * Turns the rows of a sweep table into one SVG picture and puts it on disk. WriteSweepReport
 * drives the path: ReadSweepCsv parses the table into runs, SweepChartSvg tallies them and draws,
 * and the same string goes into both output files. Within the drawing, the tally comes first
 * because the rows can enlarge the grid, and the grid, curves and legends are all placed from that
 * final size. Nothing is kept between calls, and a table that does not parse is reported through a
 * false result and an error text.
 */
#include "app/SweepChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace skycrowd::app {
namespace {

// Works one character at a time on the input, so the ampersand of an inserted entity is not
// escaped again: a<b&c becomes a&lt;b&amp;c. Bytes of multi-byte UTF-8 characters match no case
// and pass through unchanged.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Red (no win) through yellow to green (every run won).
std::string ShareColour(double share) {
    // Red stays at 215 up to a share of 0.5 while green climbs from 60 to 190; above that green
    // holds and red falls to 60. So 0 gives #d73c46, 0.5 gives #d7be46 and 1 gives #3cbe46. The
    // share must lie in 0..1, which keeps each channel to two hex digits.
    const double r = share < 0.5 ? 215 : 215 - (share - 0.5) * 2 * (215 - 60);
    const double g = share < 0.5 ? 60 + share * 2 * (190 - 60) : 190;
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(r), int(g), 70);
    return buf;
}

// Rounds to one decimal and lets %g drop a trailing zero: 12.34 prints as 12.3 and 12.04 as 12.
// Serves both the cell means and the curve coordinates.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
    return buf;
}

}  // namespace

// Rows are appended to `runs`, which is not cleared first; on a bad row the rows already read stay
// in it, so a caller should use the vector only after a true result.
bool ReadSweepCsv(const std::string& path, std::vector<SweepChartRun>& runs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    // A plain cut at every comma with no quoting, so a value in the table must not contain a
    // comma.
    const auto split = [](const std::string& line) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        return f;
    };
    std::string line;
    int n = 1;
    std::getline(in, line);  // the sweep's description ("# skycrowd sweep: ...") or the column names
    if (line.rfind("#", 0) == 0) {
        std::getline(in, line);
        ++n;
    }
    // Columns by name, so that columns added later leave the chart as it is.
    const std::vector<std::string> names = split(line);
    // A missing name gives names.size(), one past the last valid index, which is why the checks
    // below compare with `count`.
    const auto column = [&](const char* name) {
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const int level = column("level"), units = column("units"), seed = column("seed"),
              result = column("result"), landing = column("unitsAtLanding"), skill = column("skill");
    const int count = int(names.size());
    // `skill` is left out of this check on purpose: a table without that column is still accepted,
    // and its runs keep the default skill of SweepChartRun.
    if (level >= count || units >= count || seed >= count || result >= count || landing >= count) {
        error = path + ": line " + std::to_string(n) +
                ": the column names lack level, units, seed, result or unitsAtLanding";
        return false;
    }
    // The count goes up for blank lines too, so a reported number matches the line in the file.
    for (++n; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        const std::vector<std::string> f = split(line);
        SweepChartRun r;
        try {
            // Must come before any indexing: the column positions were only checked against the
            // header, and a shorter row would be read past its end.
            if (int(f.size()) != count) throw std::invalid_argument("not the header's fields");
            r.level = std::stoi(f[std::size_t(level)]);
            r.units = std::stoi(f[std::size_t(units)]);
            r.seed = std::stoull(f[std::size_t(seed)]);
            r.result = f[std::size_t(result)];
            r.unitsAtLanding = std::stoi(f[std::size_t(landing)]);
            if (skill < count) {
                const std::optional<BotSkill> k = SkillFromName(f[std::size_t(skill)]);
                if (!k) throw std::invalid_argument("no skill");
                r.skill = *k;
            }
        } catch (const std::exception&) {
            error = path + ": line " + std::to_string(n) + ": expected " + std::to_string(count) +
                    " fields as the columns name them (" + line.substr(0, 60) + ")";
            return false;
        }
        runs.push_back(r);
    }
    return true;
}

std::string SweepChartSvg(const std::vector<SweepChartRun>& runs, const SweepChartInfo& info) {
    // One square of the grid. `landed` counts only the runs that reached the boss and is the
    // divisor for the mean of unitsAtLanding, so it can be smaller than `runs`.
    struct Cell {
        int runs = 0, wins = 0, landed = 0;
        double unitsAtLanding = 0;
    };
    std::map<std::pair<int, int>, Cell> cells;
    // The sizes given in `info` are minimums: a level or crowd without rows still gets its place,
    // and rows beyond them enlarge the grid in the loop below.
    int levels = info.levels, units = info.units;
    std::vector<BotSkill> skills = info.skills;
    // A skill that occurs in the rows but not in `info` is added after the listed ones, so its
    // curve and legend entry are drawn as well.
    for (const SweepChartRun& r : runs)
        if (std::find(skills.begin(), skills.end(), r.skill) == skills.end()) skills.push_back(r.skill);
    // Keeps skills.front() below valid when neither the rows nor `info` name a skill.
    if (skills.empty()) skills.push_back(BotSkill::Good);
    // The grid shows the good bot when it was swept: the player who steers for the best gates.
    const BotSkill shown = std::find(skills.begin(), skills.end(), BotSkill::Good) != skills.end()
                               ? BotSkill::Good
                               : skills.front();
    // (skill, level) -> (wins, runs); (skill, level, units) -> (wins, runs)
    std::map<std::pair<BotSkill, int>, std::pair<int, int>> byLevel;
    std::map<std::tuple<BotSkill, int, int>, std::pair<int, int>> byBoard;
    for (const SweepChartRun& r : runs) {
        levels = std::max(levels, r.level);
        units = std::max(units, r.units);
        auto& [lw, lr] = byLevel[{r.skill, r.level}];
        lw += r.result == "won";
        ++lr;
        auto& [bw, br] = byBoard[{r.skill, r.level, r.units}];
        bw += r.result == "won";
        ++br;
        // The curves need every skill, so both tallies above are filled before this skip; only the
        // grid is limited to the shown skill.
        if (r.skill != shown) continue;
        Cell& c = cells[{r.level, r.units}];
        ++c.runs;
        c.wins += r.result == "won";
        // A run that never reached the boss carries -1 and must stay out of the mean: landings of
        // 4, -1 and 6 give 10 / 2 = 5.
        if (r.unitsAtLanding >= 0) {
            ++c.landed;
            c.unitsAtLanding += r.unitsAtLanding;
        }
    }
    // Pixel layout: cell width and height, the margins for the axis names, and the room kept for
    // the legend. With 9 crowds the grid takes 90 + 9 * 86 + 30 = 894, so the panels start at 944
    // and the picture is 1894 wide.
    const int cw = 86, ch = 54, left = 90, top = 104, legendH = 86;
    const int gridW = left + units * cw + 30;
    // The curves: two panels to the right of the grid, as tall as it.
    const int panelW = 420, panelGap = 70, panelLeft = gridW + 50;
    const int width = panelLeft + 2 * panelW + panelGap + 40, height = top + levels * ch + 56 + legendH;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"DejaVu Sans, sans-serif\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    std::string seeds;
    for (std::uint64_t seed : info.seeds) seeds += (seeds.empty() ? "" : ", ") + std::to_string(seed);
    s << "<text x=\"" << width / 2
      << "\" y=\"28\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\">"
      << "Wins by level and starting units (" << SkillName(shown) << " bot) and by skill</text>\n";
    // The run count covers all skills, while the grid below shows one. The folder name is free
    // text and has to be escaped to keep the SVG well formed.
    s << "<text x=\"" << width / 2
      << "\" y=\"50\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">content: " << Escape(info.content)
      << " · seeds: " << Escape(seeds) << " · " << runs.size() << " runs by the bot</text>\n";
    s << "<text x=\"" << left + units * cw / 2 << "\" y=\"" << top - 44
      << "\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">the " << SkillName(shown)
      << " bot</text>\n";
    // Axes: starting units across the top, levels down the side.
    s << "<text x=\"" << left + units * cw / 2 << "\" y=\"" << top - 22
      << "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">starting units</text>\n";
    for (int u = 1; u <= units; ++u)
        s << "<text x=\"" << left + (u - 1) * cw + cw / 2 << "\" y=\"" << top - 6
          << "\" text-anchor=\"middle\" font-size=\"13\">" << u << "</text>\n";
    s << "<text transform=\"translate(22 " << top + levels * ch / 2
      << ") rotate(-90)\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">level</text>\n";
    for (int l = 1; l <= levels; ++l)
        s << "<text x=\"" << left - 10 << "\" y=\"" << top + (l - 1) * ch + ch / 2 + 5
          << "\" text-anchor=\"end\" font-size=\"13\">" << l << "</text>\n";
    for (int l = 1; l <= levels; ++l) {
        for (int u = 1; u <= units; ++u) {
            const int x = left + (u - 1) * cw, y = top + (l - 1) * ch;
            // Uses find rather than operator[], so asking for a board that was not played adds no
            // empty cell to the map.
            auto it = cells.find({l, u});
            const bool any = it != cells.end() && it->second.runs > 0;
            const double share = any ? double(it->second.wins) / it->second.runs : 0;
            // The box is inset by one pixel on each side, which leaves a two-pixel gap between
            // neighbours.
            s << "<rect x=\"" << x + 1 << "\" y=\"" << y + 1 << "\" width=\"" << cw - 2 << "\" height=\""
              << ch - 2 << "\" rx=\"3\" fill=\"" << (any ? ShareColour(share) : "#d0d0d0")
              << "\"><title>level " << l << ", " << u << " units</title></rect>\n";
            if (!any) {
                s << "<text x=\"" << x + cw / 2 << "\" y=\"" << y + ch / 2 + 5
                  << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#555\">no run</text>\n";
                continue;
            }
            const Cell& c = it->second;
            s << "<text x=\"" << x + cw / 2 << "\" y=\"" << y + 22
              << "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\" fill=\"#111\">" << c.wins
              << '/' << c.runs << " won</text>\n";
            s << "<text x=\"" << x + cw / 2 << "\" y=\"" << y + 41
              << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#111\">"
              << (c.landed ? Num(c.unitsAtLanding / c.landed) + " at boss" : std::string("none at boss"))
              << "</text>\n";
        }
    }
    // The curves, one a skill, levels down the side as in the grid: the smallest starting crowd that wins in
    // every seed (none: drawn past the largest), and the share of runs won.
    const char* colours[] = {"#c0392b", "#e08e0b", "#1f7a3a"};
    // The enum value picks the colour, and values above 2 share the last one instead of reading
    // past the array.
    const auto colour = [&](BotSkill k) { return colours[std::min(2, int(k))]; };
    // The middle of a level's row, the same height as in the grid: level 1 is at 104 + 27 = 131,
    // level 2 at 185.
    const auto y = [&](int l) { return top + (l - 1) * ch + ch / 2; };
    for (int panel = 0; panel < 2; ++panel) {
        const int x0 = panelLeft + panel * (panelW + panelGap);
        const int steps = panel == 0 ? units + 1 : 4;  // crowds 1..units and "none"; shares in quarters
        // Panel 0 maps crowds 1..units + 1 onto the full width, the extra place standing for
        // "none". With 9 units, crowd 4 lies at 3 / 9 of 420 = 140 pixels and "none" on the right
        // edge. Panel 1 maps a share of 0..1 directly.
        const auto x = [&](double v) { return x0 + (panel == 0 ? (v - 1) / double(units) : v) * panelW; };
        s << "<text x=\"" << x0 + panelW / 2 << "\" y=\"" << top - 44
          << "\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">"
          << (panel == 0 ? "smallest crowd that wins every seed" : "share of runs won") << "</text>\n";
        for (int i = 0; i <= steps; ++i) {
            const double v = panel == 0 ? 1 + i : double(i) / steps;
            // Crowds need units + 1 lines, numbered 0..units, so the last pass of the loop is
            // dropped; the share panel uses all five of its lines.
            if (panel == 0 && i == steps) break;
            const double px = x(v);
            s << "<line x1=\"" << px << "\" y1=\"" << top << "\" x2=\"" << px << "\" y2=\""
              << top + levels * ch << "\" stroke=\"#e2e2e2\"/>\n";
            s << "<text x=\"" << px << "\" y=\"" << top - 6 << "\" text-anchor=\"middle\" font-size=\"12\">"
              << (panel == 0 ? (i == units ? std::string("none") : std::to_string(i + 1))
                             : std::to_string(int(v * 100)) + "%")
              << "</text>\n";
        }
        for (int l = 1; l <= levels; ++l)
            s << "<text x=\"" << x0 - 8 << "\" y=\"" << y(l) + 4 << "\" text-anchor=\"end\" font-size=\"11\">"
              << l << "</text>\n";
        for (BotSkill k : skills) {
            // Holds the x1 and y1 attributes of the previous point, ready to open the next line;
            // empty until the skill has its first point.
            std::string points;
            for (int l = 1; l <= levels; ++l) {
                double v = 0;
                if (panel == 0) {
                    v = units + 1;  // none of the crowds wins every seed
                    // Goes upward and stops at the first crowd whose runs were all won. With 2 of
                    // 3 wins for crowd 3 and 3 of 3 for crowd 4, the point is at 4, even if crowd
                    // 5 loses a run.
                    for (int u = 1; u <= units; ++u) {
                        auto it = byBoard.find({k, l, u});
                        if (it != byBoard.end() && it->second.second > 0 &&
                            it->second.first == it->second.second) {
                            v = u;
                            break;
                        }
                    }
                } else {
                    auto it = byLevel.find({k, l});
                    // A level without runs of this skill has no share and gets no point. `points`
                    // is left as it was, so the next line joins the levels on either side.
                    if (it == byLevel.end() || it->second.second == 0) continue;
                    v = double(it->second.first) / it->second.second;
                }
                // One line a step from the level before, each point with its own tooltip: every SVG reader
                // draws these alike.
                if (!points.empty())
                    s << "<line " << points << " x2=\"" << Num(x(v)) << "\" y2=\"" << y(l) << "\" stroke=\""
                      << colour(k) << "\" stroke-width=\"2.5\"/>\n";
                points = "x1=\"" + Num(x(v)) + "\" y1=\"" + std::to_string(y(l)) + "\"";
                s << "<g><title>" << SkillName(k) << ", level " << l << "</title><circle cx=\"" << Num(x(v))
                  << "\" cy=\"" << y(l) << "\" r=\"4\" fill=\"" << colour(k) << "\"/></g>\n";
            }
        }
    }
    {
        // Starts below the last row, level with the colour scale on the left; each skill takes 170
        // pixels.
        const int lx = panelLeft, ly = top + levels * ch + 28;
        int i = 0;
        for (BotSkill k : skills) {
            const int x = lx + i++ * 170;
            s << "<line x1=\"" << x << "\" y1=\"" << ly + 17 << "\" x2=\"" << x + 30 << "\" y2=\"" << ly + 17
              << "\" stroke=\"" << colour(k) << "\" stroke-width=\"3\"/><text x=\"" << x + 38 << "\" y=\""
              << ly + 22 << "\" font-size=\"13\">" << SkillName(k) << " bot</text>\n";
        }
        s << "<text x=\"" << lx << "\" y=\"" << ly + 48
          << "\" font-size=\"12\" fill=\"#333\">never: starts and never steers; random: slides at random "
             "moments; good: steers for the best gate</text>\n";
    }
    // Legend: the colour scale and what the two lines of a cell say.
    const int ly = top + levels * ch + 28;
    s << "<text x=\"" << left << "\" y=\"" << ly
      << "\" font-size=\"13\" font-weight=\"bold\">share of runs won</text>\n";
    const int steps = 5, sw = 44;
    for (int i = 0; i < steps; ++i) {
        // Dividing by steps - 1 makes the last swatch a full 1: the five show 0, 25, 50, 75 and
        // 100%, coloured by the same function as the cells.
        const double share = double(i) / (steps - 1);
        s << "<rect x=\"" << left + i * sw << "\" y=\"" << ly + 8 << "\" width=\"" << sw
          << "\" height=\"18\" fill=\"" << ShareColour(share) << "\"/>\n";
        s << "<text x=\"" << left + i * sw + sw / 2 << "\" y=\"" << ly + 42
          << "\" text-anchor=\"middle\" font-size=\"11\">" << int(share * 100) << "%</text>\n";
    }
    s << "<rect x=\"" << left + steps * sw + 16 << "\" y=\"" << ly + 8
      << "\" width=\"30\" height=\"18\" fill=\"#d0d0d0\"/><text x=\"" << left + steps * sw + 52 << "\" y=\""
      << ly + 22 << "\" font-size=\"11\">no run</text>\n";
    s << "<text x=\"" << left << "\" y=\"" << ly + 64
      << "\" font-size=\"12\" fill=\"#333\">in each cell: runs won of runs (one a seed), and the mean number "
         "of units "
         "that reached the boss</text>\n";
    s << "</svg>\n";
    return s.str();
}

bool WriteSweepReport(const std::string& csvPath, const SweepChartInfo& info, std::string& error) {
    std::vector<SweepChartRun> runs;
    // Parsing comes before any file is opened for writing, so a table that does not parse leaves
    // an earlier report untouched.
    if (!ReadSweepCsv(csvPath, runs, error)) return false;
    const std::string svg = SweepChartSvg(runs, info);
    // Empty for a bare file name, in which case the outputs go to the current folder.
    const std::filesystem::path dir = std::filesystem::path(csvPath).parent_path();
    std::ofstream(dir / "sweep.svg") << svg;
    std::ofstream html(dir / "sweep.html");
    // The SVG is placed inline, so the page shows the chart without loading sweep.svg.
    html << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>skycrowd "
            "sweep</title></head>\n<body>\n"
         << svg << "<p>Every run: <a href=\"sweep.csv\">sweep.csv</a>.</p>\n</body></html>\n";
    // A failed open also leaves the stream in a failed state and turns the writes into no-ops, so
    // testing here covers it.
    if (!html) {
        error = (dir / "sweep.html").string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace skycrowd::app
