#ifndef QOR_STRINGS_TESTING_REGEXWORKLOADS_H_
#define QOR_STRINGS_TESTING_REGEXWORKLOADS_H_

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <algorithm>

namespace Qor::Testing {

// The subjects that the regex benchmarks and the comparison of engines search, made the same
// way in both so that their figures can be set side by side. Each random draw is a statement of
// its own: the operands of one expression are evaluated in whatever order the compiler chooses,
// and the subjects must not depend on the compiler. Where a text is made of parts, its later
// parts are drawn first, as the subjects that earlier figures quote were.
class RegexWorkloads {
public:
    // A pattern with subjects of its kind.
    struct Lines {
        const char *name;
        std::string pattern;
        std::vector<std::string> subjects;
    };

    // "^([ab]*)a([ab]{tail})$": the states of its groups grow with the tail.
    static std::string tail_pattern(int tail)
    {
        return "^([ab]*)a([ab]{" + std::to_string(tail) + "})$";
    }

    // Random a's and b's.
    static std::string random_ab(std::size_t length, unsigned seed)
    {
        std::mt19937 random(seed);
        return random_text(length, "ba", random);
    }

    // Random a's and b's drawn as "ab"[random() % 2].
    static std::string letters_ab(std::size_t length, unsigned seed)
    {
        std::mt19937 random(seed);
        return random_text(length, "ab", random);
    }

    // Random a's and b's, an a and tail more.
    static std::string tail_subject(std::size_t length, int tail, std::mt19937 &random)
    {
        std::string text = random_text(length, "ba", random) + 'a';
        return text + random_text(std::size_t(tail), "ba", random);
    }

    // Subjects of 1,000 to 20,000 random a's and b's, each ending in an a and tail more; the
    // first 150 of a longer list are the list of 150.
    static std::vector<std::string> mixed_lengths(int tail, int count = 150)
    {
        std::mt19937 random(99);
        std::vector<std::string> subjects;
        for (int i = 0; i < count; ++i) {
            const std::size_t length = 1000 + random() % 19001;
            const std::string end = 'a' + random_text(std::size_t(tail), "ba", random);
            subjects.push_back(random_text(length, "ba", random) + end);
        }
        return subjects;
    }

    // The subject of the list whose length is nearest to length.
    static const std::string &subject_near(const std::vector<std::string> &subjects,
                                           std::size_t length)
    {
        return *std::min_element(subjects.begin(), subjects.end(), [length](auto &a, auto &b) {
            auto off = [length](const std::string &s) {
                return s.size() > length ? s.size() - length : length - s.size();
            };
            return off(a) < off(b);
        });
    }

    // Workloads where the group DFA builds more than it serves, on tail_pattern(tail): 5,000
    // subjects of 33 to 72 bytes (form 0); 300 of 315 bytes (form 1); one of 200 KB, then
    // those 300 (form 2); the one of 200 KB alone (form 3); and three subjects of 5 KB, each
    // searched again after a fresh one of as many bytes (form 4). The tail (12, 14, 14, 14, 16)
    // sets the number of states.
    struct ShortSubjects {
        const char *name;
        int tail;
        std::vector<std::string> subjects;
    };
    static ShortSubjects short_subjects(int form)
    {
        static const int tails[] = {12, 14, 14, 14, 16};
        static const char *const names[] = {"5,000 of 33-72 bytes", "300 of 315 bytes",
                                            "200 KB, then 300 of 315 bytes", "200 KB",
                                            "3 of 5 KB again between fresh ones"};
        const int tail = tails[form];
        std::mt19937 random(41);
        std::vector<std::string> subjects;
        if (form == 0)
            for (int i = 0; i < 5000; ++i)
                subjects.push_back(tail_subject(20 + random() % 40, tail, random));
        if (form == 2 || form == 3)
            subjects.push_back(tail_subject(200 << 10, tail, random));
        if (form == 1 || form == 2)
            for (int i = 0; i < 300; ++i)
                subjects.push_back(tail_subject(300, tail, random));
        if (form == 4) {
            std::vector<std::string> reused;
            for (int i = 0; i < 3; ++i)
                reused.push_back(tail_subject(5 << 10, tail, random));
            for (int i = 0; i < 60; ++i) {
                subjects.push_back(tail_subject(5 << 10, tail, random));
                subjects.push_back(reused[std::size_t(i % 3)]);
            }
        }
        return {names[form], tail, std::move(subjects)};
    }

    // 40 random a's and b's each.
    static std::vector<std::string> subjects_of_40(std::size_t count, std::mt19937 &random)
    {
        std::vector<std::string> subjects;
        for (std::size_t i = 0; i < count; ++i)
            subjects.push_back(random_text(40, "ba", random));
        return subjects;
    }

    // 60,000 searches of "[ab]*a[ab]{20}" in one order: 50 hot subjects of 40 bytes over and
    // over, a fresh one after every fresh_after of them.
    struct HotAndFresh {
        std::vector<std::string> hot;
        std::vector<std::string> fresh;
        // Below hot.size() a hot subject, else the fresh one of that index less hot.size().
        std::vector<std::size_t> order;

        const std::string &operator[](std::size_t i) const
        {
            return order[i] < hot.size() ? hot[order[i]] : fresh[order[i] - hot.size()];
        }
        std::size_t size() const { return order.size(); }
    };
    static HotAndFresh hot_and_fresh(std::size_t fresh_after)
    {
        std::mt19937 random(17);
        HotAndFresh list;
        list.hot = subjects_of_40(50, random);
        list.fresh = subjects_of_40(60000 / (fresh_after + 1) + 1, random);
        for (std::size_t i = 0; list.order.size() < 60000; ++i) {
            list.order.push_back(i % list.hot.size());
            if ((i + 1) % fresh_after == 0)
                list.order.push_back(list.hot.size() + (i + 1) / fresh_after);
        }
        return list;
    }

    // Patterns people search most, each with 200 subjects of its kind: key=value fields (form
    // 0), request lines (form 1), log lines (form 2), cut to length bytes, 0 for the kind's
    // own length (120, 200 and 100 bytes).
    static Lines warm_lines(int form, std::size_t length = 0)
    {
        static const std::size_t own_lengths[] = {120, 200, 100};
        if (length == 0)
            length = own_lengths[form];
        std::mt19937 random(31 + unsigned(form));
        std::vector<std::string> subjects;
        for (int i = 0; i < 200; ++i)
            subjects.push_back(form == 0   ? key_value_line(random, length)
                               : form == 1 ? request_line(random, length)
                                           : log_line(random, length));
        if (form == 0)
            return {"key=value", "(user|host|port|path|mode)=(\"[^\"]*\"|[^ ;]*)",
                    std::move(subjects)};
        if (form == 1)
            return {"request line, 4 groups",
                    "^(GET|POST|PUT|DELETE|HEAD|PATCH|OPTIONS) (/[^ ?]*)(\\?[^ ]*)? "
                    "HTTP/([0-9]\\.[0-9])$",
                    std::move(subjects)};
        return {"log line, 6 groups",
                "^([0-9]{4}-[0-9]{2}-[0-9]{2}) ([0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}) ([A-Z]+) +"
                "([a-z][a-z0-9_.]*)\\[([0-9]+)\\]: (.*)$",
                std::move(subjects)};
    }

    // "^([a-d]*)([ab][cd]){6}$" on 160 subjects of 1,000 to 20,000 random a's to d's, every
    // other one ending in six pairs that match.
    static Lines pairs_of_letters()
    {
        std::mt19937 random(43);
        std::vector<std::string> subjects;
        for (int i = 0; i < 160; ++i) {
            std::string text = random_text(1000 + random() % 19001, "abcd", random);
            if (i % 2 == 0)
                for (int pair = 0; pair < 6; ++pair) {
                    const char second = "cd"[random() % 2];
                    text += "ab"[random() % 2];
                    text += second;
                }
            subjects.push_back(std::move(text));
        }
        return {"pairs of letters", "^([a-d]*)([ab][cd]){6}$", std::move(subjects)};
    }

    // Text of random bytes drawn from letters.
    static std::string random_text(std::size_t length, const std::string &letters,
                                   std::mt19937 &random)
    {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += letters[random() % letters.size()];
        return text;
    }

private:
    template <std::size_t n>
    static const char *pick(const char *const (&choices)[n], std::mt19937 &random)
    {
        return choices[random() % n];
    }

    static std::string lower_and_digits() { return "abcdefghijklmnopqrstuvwxyz0123456789"; }

    // Lines of key=value fields: a key searched for after up to four others (in one line of
    // eight none), each value bare or quoted with blanks.
    static std::string key_value_line(std::mt19937 &random, std::size_t length)
    {
        static const char *const keys[] = {"user", "host", "port", "path", "mode"};
        static const char *const others[] = {"ts",   "level",  "req",     "size",
                                             "took", "client", "hostname"};
        const unsigned before = random() % 5;
        const bool named = random() % 8 != 0;
        std::string line;
        for (unsigned field = 0; line.size() < length; ++field) {
            const bool key = named && field >= before && (field == before || random() % 2);
            line += key ? pick(keys, random) : pick(others, random);
            line += '=';
            if (random() % 4 == 0)
                line += '"' + random_text(4 + random() % 8, "abcdefgh ", random) + '"';
            else
                line += random_text(2 + random() % 12, lower_and_digits() + "./-", random);
            line += random() % 2 ? "; " : " ";
        }
        return line.substr(0, length);
    }

    // Request lines: a path of two parts or more, most with a query that fills the line, the
    // others with a longer path; one in ten has two blanks after the method.
    static std::string request_line(std::mt19937 &random, std::size_t length)
    {
        static const char *const methods[] = {"GET", "POST", "PUT", "DELETE", "HEAD", "PATCH"};
        static const char *const parts[] = {"api", "v2",     "users",  "orders", "static",
                                            "img", "assets", "search", "items",  "export"};
        const char *blank = random() % 10 ? " " : "  ";
        std::string line = pick(methods, random) + std::string(blank);
        const std::string version = random() % 4 ? " HTTP/1.1" : " HTTP/2.0";
        const bool query = random() % 5 != 0;
        const unsigned least_parts = 2 + random() % 5;
        for (unsigned part = 0; part < least_parts || (!query && line.size() < length); ++part)
            line += std::string("/") +
                    (random() % 3 ? pick(parts, random) : std::to_string(random() % 100000));
        if (query) {
            line += '?';
            while (line.size() < length) {
                const std::string value =
                    random_text(1 + random() % 24, lower_and_digits() + "%-_.", random);
                line += random_text(2 + random() % 6, "abcdefghijklmnopqrstuvwxyz", random) + '=' +
                        value + '&';
            }
        }
        line.resize(length - version.size());
        return line + version;
    }

    // Log lines: date, time, level, module, process and message; beyond 100 bytes the message
    // goes on with more.
    static std::string log_line(std::mt19937 &random, std::size_t length)
    {
        static const char *const levels[] = {"INFO ", "WARN ", "ERROR", "DEBUG"};
        static const char *const modules[] = {"net.socket", "render.frame",  "audio.mixer",
                                              "io.pack",    "show.timeline", "gl.shader_cache"};
        static const char *const messages[] = {
            "connection to 10.0.0.7:5432 reset by peer, retrying in 250 ms",
            "frame took 21.4 ms, over budget by 4.7 ms; dropping the bloom pass",
            "underrun: 512 frames short, buffer raised to 4096",
            "opened textures.qdc, 1482 entries, 96 MiB",
            "scene 'tunnel' starts at 01:42.250, 3 layers",
            "compiled 14 programs in 380 ms, 2 from the disk cache"};
        auto two = [&random](unsigned first, unsigned count) {
            const unsigned n = first + random() % count;
            return std::string(n < 10 ? "0" : "") + std::to_string(n);
        };
        const std::string message = pick(messages, random);
        const std::string process = std::to_string(1000 + random() % 60000);
        const std::string module = pick(modules, random), level = pick(levels, random);
        const std::string millisecond = std::to_string(100 + random() % 900);
        const std::string second = two(0, 60), minute = two(0, 60), hour = two(0, 24);
        const std::string day = two(1, 28), month = two(1, 12);
        std::string line = "2024-" + month + "-" + day + " " + hour + ":" + minute + ":" + second +
                           "." + millisecond + " " + level + " " + module + "[" + process +
                           "]: " + message;
        if (length > 100)
            while (line.size() < length)
                line += std::string("; ") + pick(messages, random);
        return line.substr(0, length);
    }
};

} // namespace Qor::Testing

#endif
