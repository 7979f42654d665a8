/*
 * Parses the text score format into a Score and expands it into timed notes. Top-level lines set
 * tempo, loop, tail, instruments and the song's section order, while section...end blocks collect
 * one chord per bar and one line per part. Only after all text is read does ParseScore expand each
 * section named on the song lines, in order, at a running bar offset. Sections may therefore be
 * defined after use or repeated. Drum parts come from 16-step patterns, the lead from explicit
 * notes, and bass, pad and arp from each bar's chord.
 */
#include "tools/gen_music/score.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace ZubrikTools {

namespace {

// The chord count is the section's length in bars. A later line for the same part replaces the
// earlier one.
struct Section {
    std::vector<std::string> chords;
    std::map<std::string, std::string> parts;  // part name -> the rest of its line
};

// General MIDI percussion keys on channel 9. A part with one of these names is read as a drum
// pattern rather than an instrument.
const std::map<std::string, int> kDrumKeys = {
    {"kick", 36}, {"snare", 38}, {"clap", 39}, {"hat", 42}, {"openhat", 46}, {"tom", 45}, {"crash", 49},
};

// Part roles and their fixed MIDI channels, with 9 being General MIDI percussion.
const std::map<std::string, int> kRoles = {{"lead", 0}, {"arp", 1}, {"pad", 2}, {"bass", 3}, {"drums", 9}};

// Semitone of a note letter with an optional "#" or "b"; `used` = characters read.
bool NoteClass(const std::string& s, int& semitone, size_t& used) {
    // Accidentals can push the result outside 0..11: "cb" gives -1 and "b#" gives 12. Only
    // lowercase letters are accepted.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.empty() || s[0] < 'a' || s[0] > 'g')
        return false;
    semitone = base[s[0] - 'a'];
    used = 1;
    if (s.size() > 1 && (s[1] == '#' || s[1] == 'b')) {
        semitone += s[1] == '#' ? 1 : -1;
        used = 2;
    }
    return true;
}

// Chord tones (semitones above C, root first) of a symbol like "F#m7".
bool ChordTones(const std::string& symbol, std::vector<int>& tones) {
    if (symbol.empty())
        return false;
    // Only the first letter is lowercased, so "F#m7" and "f#m7" both parse. The quality stays
    // case-sensitive, so "M7" is rejected.
    std::string lower = symbol;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    int root = 0;
    size_t used = 0;
    if (!NoteClass(lower, root, used))
        return false;
    const std::string quality = symbol.substr(used);
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus4", {0, 5, 7}},     {"dim", {0, 3, 6}},
    };
    auto q = kQualities.find(quality);
    if (q == kQualities.end())
        return false;
    tones.clear();
    // The root is wrapped into 0..11 before intervals are added, so tones can reach 22. For
    // example, "F#m7" gives 6, 9, 13, 16.
    for (int t : q->second)
        tones.push_back((root + 12) % 12 + t);
    return true;
}

// Accent of a step within a bar: downbeats loudest, off-beats softest.
int Accent(int step) {
    // Steps 0, 4, 8 and 12 of a bar give 12, 6, 6 and 6. Positions in later bars wrap through step
    // % 16.
    return step % 16 == 0 ? 12 : (step % 4 == 0 ? 6 : 0);
}

// Tokens are "name:length" in sixteenths, with "r" for a rest and "|" as a bar check. A note is a
// letter, an optional accidental and one octave digit, giving key 12 * (octave + 1) + semitone, so
// "a4:8" is key 69. Velocity is 92 plus the accent, plus 4 for notes of eight sixteenths or more;
// "a4:8" at position 0 gets 108. "cb4" becomes key 59.
bool ExpandLead(const std::string& line, int channel, double at, int bars, std::vector<NoteEvent>& out,
                std::string& error) {
    std::istringstream in(line);
    std::string token;
    double pos = 0;
    int bar_marks = 0;
    while (in >> token) {
        if (token == "|") {
            ++bar_marks;
            // Bar marks are optional. Each one requires the notes so far to add up to exactly that
            // many whole bars.
            if (pos != 16.0 * bar_marks) {
                error = "bar " + std::to_string(bar_marks) + " of the lead has " +
                        std::to_string(pos - 16.0 * (bar_marks - 1)) + " sixteenths";
                return false;
            }
            continue;
        }
        const size_t colon = token.find(':');
        if (colon == std::string::npos) {
            error = "note \"" + token + "\" has no length";
            return false;
        }
        // atof returns 0 for non-numeric text, which is then rejected as a bad length.
        const double length = std::atof(token.substr(colon + 1).c_str());
        if (length <= 0) {
            error = "note \"" + token + "\" has a bad length";
            return false;
        }
        const std::string name = token.substr(0, colon);
        if (name != "r") {
            int semitone = 0;
            size_t used = 0;
            if (!NoteClass(name, semitone, used) || used >= name.size() || !std::isdigit(static_cast<unsigned char>(name[used]))) {
                error = "bad note \"" + name + "\"";
                return false;
            }
            const int octave = name[used] - '0';
            // The accent uses the whole sixteenth counted from the section start, so a fractional
            // position is truncated.
            const int step = static_cast<int>(pos);
            out.push_back({channel, 12 * (octave + 1) + semitone, 92 + Accent(step) + (length >= 8 ? 4 : 0), at + pos,
                           length});
        }
        pos += length;
    }
    if (pos != 16.0 * bars) {
        error = "the lead lasts " + std::to_string(pos) + " sixteenths, the section " + std::to_string(16 * bars);
        return false;
    }
    return true;
}

bool ExpandSection(const Section& section, double at, const Score& score, std::vector<NoteEvent>& out,
                   std::string& error) {
    const int bars = static_cast<int>(section.chords.size());
    for (const auto& part : section.parts) {
        const std::string& name = part.first;
        std::istringstream in(part.second);
        std::string style;
        in >> style;
        // step stays 0 when the line gives none, which the arp and the stepped bass styles reject.
        int step = 0;
        in >> step;
        auto drum = kDrumKeys.find(name);
        if (drum != kDrumKeys.end()) {
            const std::string& pattern = style;
            if (pattern.size() != 16) {
                error = name + " pattern needs 16 steps";
                return false;
            }
            // The pattern repeats every bar, and any character other than 'x' or 'X' is silence.
            // Each hit lasts one sixteenth; an 'X' on step 0 gets 118 + 6 = 124.
            for (int b = 0; b < bars; ++b)
                for (int s = 0; s < 16; ++s)
                    if (pattern[s] == 'x' || pattern[s] == 'X')
                        out.push_back({9, drum->second, (pattern[s] == 'X' ? 118 : 86) + Accent(s) / 2,
                                       at + 16.0 * b + s, 1.0});
            continue;
        }
        // Instrument lines are all read before expansion, so one may appear anywhere in the text.
        if (!score.instruments.count(name)) {
            error = "part \"" + name + "\" has no instrument";
            return false;
        }
        const int channel = score.instruments.at(name).channel;
        // The lead ignores style and step; its whole line is parsed once for the entire section.
        if (name == "lead") {
            if (!ExpandLead(part.second, channel, at, bars, out, error))
                return false;
            continue;
        }
        for (int b = 0; b < bars; ++b) {
            std::vector<int> tones;
            if (!ChordTones(section.chords[b], tones)) {
                error = "bad chord \"" + section.chords[b] + "\"";
                return false;
            }
            const double bar = at + 16.0 * b;
            const int root = tones[0] % 12;
            if (name == "bass") {
                // Roots C..F# give 36..42, while G..B drop an octave, so G gives 36 + 7 - 12 = 31.
                const int low = 36 + root - (root > 6 ? 12 : 0);  // C2 .. F#2
                if (style == "hold") {
                    out.push_back({channel, low, 100, bar, 16});
                } else if ((style == "roots" || style == "octaves") && step > 0) {
                    for (int s = 0; s < 16; s += step) {
                        const int key = style == "octaves" && (s / step) % 2 ? low + 12 : low;
                        out.push_back({channel, key, 96 + Accent(s), bar + s, step * 0.9});
                    }
                } else {
                    error = "bass style \"" + style + "\" unknown";
                    return false;
                }
            } else if (name == "pad") {
                if (style != "hold") {
                    error = "pad style \"" + style + "\" unknown";
                    return false;
                }
                // Close voicing between A3 and G#4.
                for (int t : tones)
                    out.push_back({channel, 57 + (t % 12 + 3) % 12, 70, bar, 16});
            } else if (name == "arp") {
                if (style != "up" || step <= 0) {
                    error = "arp style \"" + style + "\" unknown";
                    return false;
                }
                // Chord tones from C5 upward plus the root an octave higher, cycled once per step.
                // A minor gives 81, 84, 88, 93.
                std::vector<int> keys;
                for (int t : tones)
                    keys.push_back(72 + t);
                keys.push_back(84 + tones[0]);
                for (int s = 0, i = 0; s < 16; s += step, ++i)
                    out.push_back({channel, keys[i % keys.size()], 70 + Accent(s), bar + s, step * 0.8});
            } else {
                error = "part \"" + name + "\" unknown";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Appends to score.notes and score.bars without resetting them, so a freshly constructed Score is
// expected, as main provides.
bool ParseScore(const std::string& text, Score& score, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    std::map<std::string, Section> sections;
    Section* open = nullptr;
    std::vector<std::string> order;
    int number = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        const size_t first = raw.find_first_not_of(" \t");
        // Only a '#' as the first non-blank character makes a comment line; a '#' later in a line
        // is kept.
        const std::string line = first != std::string::npos && raw[first] == '#' ? "" : raw;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        std::string rest;
        std::getline(in, rest);
        // Inside a block, every word other than "end" and "chords" is a part name, even top-level
        // keywords. Repeated chords lines append. A block with no "end" stays open to the end of
        // the text.
        if (open) {
            if (word == "end") {
                open = nullptr;
            } else if (word == "chords") {
                std::istringstream chords(rest);
                std::string chord;
                while (chords >> chord)
                    open->chords.push_back(chord);
            } else {
                open->parts[word] = rest;
            }
            continue;
        }
        std::istringstream args(rest);
        if (word == "tempo") {
            // An unreadable number leaves tempo at 0, which is rejected as a bad tempo after
            // reading.
            args >> score.tempo;
        } else if (word == "loop") {
            std::string v;
            args >> v;
            // Any value other than "yes" turns looping off.
            score.loop = v == "yes";
        } else if (word == "tail") {
            args >> score.tail;
        } else if (word == "instrument") {
            std::string part, key;
            args >> part;
            auto role = kRoles.find(part);
            if (role == kRoles.end())
                return fail("unknown part \"" + part + "\"");
            Instrument instrument;
            instrument.channel = role->second;
            int value = 0;
            // Settings not given keep the Instrument defaults.
            while (args >> key >> value) {
                if (key == "program")
                    instrument.program = value;
                else if (key == "volume")
                    instrument.volume = value;
                else if (key == "pan")
                    instrument.pan = value;
                else if (key == "reverb")
                    instrument.reverb = value;
                else if (key == "chorus")
                    instrument.chorus = value;
                else
                    return fail("unknown instrument setting \"" + key + "\"");
            }
            score.instruments[part] = instrument;
        } else if (word == "section") {
            std::string name;
            args >> name;
            // Reopening an existing name returns the same Section, so its chords and parts
            // accumulate.
            open = &sections[name];
        } else if (word == "song") {
            std::string name;
            while (args >> name)
                order.push_back(name);
        } else {
            return fail("unknown line \"" + word + "\"");
        }
    }
    number = 0;
    if (order.empty())
        return fail("no \"song\" line");
    if (score.tempo <= 0)
        return fail("bad tempo");
    double at = 0;
    for (const std::string& name : order) {
        auto s = sections.find(name);
        if (s == sections.end() || s->second.chords.empty())
            return fail("section \"" + name + "\" is missing or has no chords");
        if (!ExpandSection(s->second, at, score, score.notes, error)) {
            error = "section " + name + ": " + error;
            return false;
        }
        // Advances by the section's bars in sixteenths, so a repeated section is expanded again at
        // its new offset.
        at += 16.0 * s->second.chords.size();
        score.bars += static_cast<int>(s->second.chords.size());
    }
    return true;
}

}  // namespace ZubrikTools
