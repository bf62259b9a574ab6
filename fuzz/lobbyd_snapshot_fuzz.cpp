// vextral-lobbyd's ranked-match rules: any text read as a host's snapshot;
// what reads has its parties in index order within range, and rates and
// pages without a broken line: no field empty, no separator inside one,
// every line within its bound and the page within the game's buffer.
#include "FuzzSupport.h"
#include "RankingRules.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    lobbyd::Snapshot s;
    std::string why;
    std::vector<lobbyd::PageRow> rows;
    if (lobbyd::readSnapshot(text, s, why)) {
        fuzz::check(s.parties.size() <= 256, "at most 256 parties");
        for (size_t i = 1; i < s.parties.size(); ++i)
            fuzz::check(s.parties[i - 1].index < s.parties[i].index, "parties in index order");
        std::vector<lobbyd::Standing> before(s.parties.size());
        for (size_t i = 0; i < before.size(); ++i)
            before[i].rating = int(s.parties[i].time % 4000);
        const std::vector<int> change = lobbyd::ratingChanges(s.parties, before);
        fuzz::check(change.size() == s.parties.size(), "a change for every party");
        for (int c : change)
            fuzz::check(c >= -32 && c <= 32, "a change within the factor");
        for (const auto& p : s.parties) {
            lobbyd::PageRow r;
            r.pid = p.pid;
            r.nick = p.faction;
            r.image = s.hostname;
            r.score = lobbyd::matchScore(p);
            r.level = lobbyd::levelOf(r.score);
            rows.push_back(r);
        }
    } else {
        fuzz::check(!why.empty(), "a refusal says why");
    }
    // The input itself as nicks and images, a line each.
    for (size_t at = 0; at < text.size() && rows.size() < 120; at += 97) {
        lobbyd::PageRow r;
        r.nick = text.substr(at, 300);
        r.image = text.substr(at / 2, 40);
        rows.push_back(r);
    }
    const std::string page = lobbyd::writePage(rows);
    fuzz::check(page.size() <= lobbyd::MAX_PAGE, "the page within the game's buffer");
    size_t start = 0;
    while (start < page.size()) {
        const size_t end = page.find("\r\n", start);
        fuzz::check(end != std::string::npos, "every line ends");
        const std::string line = page.substr(start, end - start);
        fuzz::check(line.size() <= lobbyd::MAX_LINE, "a line within its bound");
        int fields = 1;
        for (size_t i = 0; i < line.size(); ++i) {
            const unsigned char c = (unsigned char)line[i];
            fuzz::check(c >= 0x20 && c != 0x7f, "no control character in a line");
            if (c == ';') {
                fuzz::check(i > 0 && i + 1 < line.size() && line[i + 1] != ';', "no empty field");
                ++fields;
            }
        }
        fuzz::check(fields == 8, "eight fields a line");
        start = end + 2;
    }
    return 0;
}
