/*
 * Turns the CSV of a sweep into a chart page. WriteSweepReport reads the runs back with
 * ReadSweepCsv, has SweepChartSvg draw them as one grid of levels by starting units, and writes
 * that drawing twice beside the CSV: alone as sweep.svg and inline in sweep.html. The runs come
 * from the file, while the heading and the smallest size of the grid come from the SweepChartInfo
 * the caller passes. The CSV must therefore be complete on disk before the call.
 */
#include "app/SweepChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace skycrowd::app {
namespace {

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
    // Two straight blends meet at 0.5: below it green rises from 60 to 190 at full red, above it
    // red falls from 215 to 60. So 0 gives #d73c46, 0.5 gives #d7be46 and 1 gives #3cbe46.
    const double r = share < 0.5 ? 215 : 215 - (share - 0.5) * 2 * (215 - 60);
    const double g = share < 0.5 ? 60 + share * 2 * (190 - 60) : 190;
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(r), int(g), 70);
    return buf;
}

std::string Num(double v) {
    char buf[32];
    // Rounds to one decimal place, and %g then drops a trailing zero: 14 / 3 becomes 4.7 and 5.0
    // becomes 5.
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 10) / 10);
    return buf;
}

}  // namespace

bool ReadSweepCsv(const std::string& path, std::vector<SweepChartRun>& runs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string line;
    // n is the line number for error messages. The ++n that opens the loop moves it to the first
    // row: 2 with column names alone, 3 with a description above them. Blank lines are skipped but
    // still counted, since continue runs the ++n too.
    int n = 1;
    std::getline(in, line);  // the sweep's description ("# skycrowd sweep: ...") or the column names
    if (line.rfind("#", 0) == 0) {
        std::getline(in, line);
        ++n;
    }
    for (++n; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
        SweepChartRun r;
        try {
            // Thrown to share the handler below with stoi and stoull, which throw when they find
            // no number or one too large for the type. Columns after the fifth are ignored. The
            // first bad row ends the read with false, and the rows before it stay in runs.
            if (f.size() < 5) throw std::invalid_argument("too few fields");
            r.level = std::stoi(f[0]);
            r.units = std::stoi(f[1]);
            r.seed = std::stoull(f[2]);
            r.result = f[3];
            r.unitsAtLanding = std::stoi(f[4]);
        } catch (const std::exception&) {
            error = path + ": line " + std::to_string(n) +
                    ": expected level,units,seed,result,unitsAtLanding,...";
            return false;
        }
        runs.push_back(r);
    }
    return true;
}

std::string SweepChartSvg(const std::vector<SweepChartRun>& runs, const SweepChartInfo& info) {
    struct Cell {
        int runs = 0, wins = 0, landed = 0;
        double unitsAtLanding = 0;
    };
    std::map<std::pair<int, int>, Cell> cells;
    int levels = info.levels, units = info.units;
    for (const SweepChartRun& r : runs) {
        Cell& c = cells[{r.level, r.units}];
        ++c.runs;
        c.wins += r.result == "won";
        // A negative value counts as a run that did not reach the boss. Landings of 6, 4 and -1
        // give runs = 3, landed = 2 and a mean of 5; adding the -1 would pull the mean down.
        if (r.unitsAtLanding >= 0) {
            ++c.landed;
            c.unitsAtLanding += r.unitsAtLanding;
        }
        // A run outside the size given in info makes the grid larger instead of being left out.
        levels = std::max(levels, r.level);
        units = std::max(units, r.units);
    }
    const int cw = 86, ch = 54, left = 90, top = 104, legendH = 86;
    // With 9 starting units and 10 levels this is 90 + 9 * 86 + 30 = 894 wide and 104 + 10 * 54 +
    // 56 + 86 = 786 high.
    const int width = left + units * cw + 30, height = top + levels * ch + 56 + legendH;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"DejaVu Sans, sans-serif\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    std::string seeds;
    for (std::uint64_t seed : info.seeds) seeds += (seeds.empty() ? "" : ", ") + std::to_string(seed);
    s << "<text x=\"" << width / 2
      << "\" y=\"28\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\">"
      << "Wins by level and starting units</text>\n";
    s << "<text x=\"" << width / 2
      << "\" y=\"50\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">content: " << Escape(info.content)
      << " · seeds: " << Escape(seeds) << " · " << runs.size() << " runs by the bot</text>\n";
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
            // find is used rather than [] so that looking at a pair without runs adds no entry.
            // When any is false, it may be cells.end(), so the continue below has to come before
            // it->second is used.
            auto it = cells.find({l, u});
            const bool any = it != cells.end() && it->second.runs > 0;
            const double share = any ? double(it->second.wins) / it->second.runs : 0;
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
            // landed is tested first: a cell can have runs and no landing, and the mean would then
            // divide by zero.
            s << "<text x=\"" << x + cw / 2 << "\" y=\"" << y + 41
              << "\" text-anchor=\"middle\" font-size=\"12\" fill=\"#111\">"
              << (c.landed ? Num(c.unitsAtLanding / c.landed) + " at boss" : std::string("none at boss"))
              << "</text>\n";
        }
    }
    // Legend: the colour scale and what the two lines of a cell say.
    const int ly = top + levels * ch + 28;
    s << "<text x=\"" << left << "\" y=\"" << ly
      << "\" font-size=\"13\" font-weight=\"bold\">share of runs won</text>\n";
    const int steps = 5, sw = 44;
    for (int i = 0; i < steps; ++i) {
        // Dividing by steps - 1 makes the five swatches cover both ends: 0, 0.25, 0.5, 0.75 and 1.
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
    // The CSV is read before either output is opened, so one that cannot be read leaves an earlier
    // sweep.svg and sweep.html as they were.
    if (!ReadSweepCsv(csvPath, runs, error)) return false;
    const std::string svg = SweepChartSvg(runs, info);
    const std::filesystem::path dir = std::filesystem::path(csvPath).parent_path();
    std::ofstream(dir / "sweep.svg") << svg;
    std::ofstream html(dir / "sweep.html");
    // The link is relative, so it works as long as the page and sweep.csv stay in one folder.
    html << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>skycrowd "
            "sweep</title></head>\n<body>\n"
         << svg << "<p>Every run: <a href=\"sweep.csv\">sweep.csv</a>.</p>\n</body></html>\n";
    if (!html) {
        error = (dir / "sweep.html").string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace skycrowd::app
