// The composer's score format and what it turns into: a list of timed
// MIDI-like note events per instrument.
//
// A score is a text file:
//   tempo 136                  beats per minute (a beat is a quarter note)
//   loop yes                   the song repeats: its tail is mixed into its
//                              start so that the loop has no seam
//   tail 2.5                   seconds rendered after the last bar
//   instrument lead program 80 volume 100 pan 64 reverb 40 chorus 10
//                              General MIDI program (0-based) and mix of a
//                              part: lead, arp, pad, bass, or drums
//   section A                  a named section, up to "end":
//     chords Em C G D          one chord per 4/4 bar (symbols: root, then
//                              "", m, 7, m7, maj7, sus4 or dim)
//     lead e5:2 g5:2 r:4 ...   notes (name, octave, ":" length in
//                              sixteenths; "r" rests); "|" marks bars and
//                              is checked against the lengths
//     bass roots 4             root every 4 sixteenths, or octaves N, hold
//     pad hold                 the chord held for each bar
//     arp up 2                 chord tones climbing in N-sixteenth steps
//     kick x...x...x...x...    16 steps per bar, repeated each bar; also
//     snare, hat, openhat, crash, clap, tom ("X" is an accented hit)
//   end
//   song A B A                 the order of the sections
// A line whose first character other than a blank is "#" is a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ZubrikTools {

struct Instrument {
    int channel = 0;
    int program = 0;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
};

struct NoteEvent {
    int channel;
    int key;
    int velocity;
    double start;     // in sixteenths from the song's start
    double length;    // in sixteenths
};

struct Score {
    double tempo = 120;
    bool loop = false;
    double tail = 2.0;
    std::map<std::string, Instrument> instruments;  // by part name
    std::vector<NoteEvent> notes;                   // in no particular order
    int bars = 0;                                   // length of the song
};

// Reads a score and expands its sections into notes. False with `error`
// set (and the line number in it) when the text is malformed.
bool ParseScore(const std::string& text, Score& score, std::string& error);

}  // namespace ZubrikTools
