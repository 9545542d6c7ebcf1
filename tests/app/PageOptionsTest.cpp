// The browser page's address as a command line: the pairs it takes, the ones it refuses with a message
// that names them, and the values the command line's own checks then refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/PageOptions.h"

namespace {

using skycrowd::app::Options;
using skycrowd::app::PageArguments;
using skycrowd::app::Parse;

std::string Joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}

TEST(PageOptions, AddressPairsBecomeTheCommandLinesOptions) {
    const struct {
        const char* query;
        const char* args;
    } cases[] = {
        {"", ""},
        {"?", ""},
        {"?bot", "--bot"},
        {"?bot&levels=3&seed=7", "--bot --levels=3 --seed=7"},
        {"bot&levels=3", "--bot --levels=3"},  // without the '?'
        {"?bot&skill=random", "--bot --bot-skill=random"},
        {"?bot&bot-merge&max-seconds=90.5", "--bot --bot-merge --max-seconds=90.5"},
        {"?bot&&levels=2&", "--bot --levels=2"},  // empty pairs are nothing
        {"?seed=%31%32", "--seed=12"},            // percent-escapes
        {"?skill=a+b", "--bot-skill=a b"},        // '+' is a space, as forms write it
        {"?levels=--dev", "--levels=--dev"},      // a value stays a value, whatever it reads
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        std::string error;
        ASSERT_TRUE(PageArguments(c.query, args, error)) << c.query << ": " << error;
        EXPECT_EQ(Joined(args), c.args) << c.query;
    }
}

TEST(PageOptions, PairsThePageDoesNotTakeAreRefusedByName) {
    const struct {
        const char* query;
        const char* message;  // a part of the error
    } cases[] = {
        {"?screenshot=a.png", "'screenshot' is not an option of the page"},
        {"?dev", "'dev' is not an option of the page"},
        {"?save-dir=/tmp", "'save-dir' is not an option of the page"},
        {"?levels", "levels: needs a value"},
        {"?levels=", "levels: needs a value"},
        {"?bot=1", "bot: takes no value"},
        {"?seed=%3", "broken %-escape"},
        {"?seed=%zz", "broken %-escape"},
        {"?bot&x=1", "it takes bot, levels, seed, skill, bot-merge, max-seconds"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"left over"};
        std::string error;
        EXPECT_FALSE(PageArguments(c.query, args, error)) << c.query;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.query << ": " << error;
    }
}

// The page hands the arguments to the command line's parser: its checks and defaults hold in the page.
TEST(PageOptions, TheCommandLinesChecksJudgeTheValues) {
    const auto parse = [](const char* query, Options& o) {
        std::vector<std::string> args;
        std::string error;
        EXPECT_TRUE(PageArguments(query, args, error)) << error;
        std::vector<char*> argv{const_cast<char*>("skycrowd")};
        for (std::string& a : args) argv.push_back(a.data());
        return Parse(int(argv.size()), argv.data(), o);
    };
    Options o;
    EXPECT_FALSE(parse("?bot&levels=4&seed=9", o).has_value());
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.levels, 4);
    EXPECT_EQ(o.seed, 9u);
    for (const char* bad : {"?bot&levels=0", "?bot&levels=many", "?levels=2", "?seed=-1", "?max-seconds=-5",
                            "?bot&seed=--dev"}) {
        Options refused;
        const auto code = parse(bad, refused);
        ASSERT_TRUE(code.has_value()) << bad;
        EXPECT_EQ(*code, skycrowd::app::kExitBadOptions) << bad;
    }
}

}  // namespace
