/*
 * Builds the shared fixtures for the rule tests: level images drawn from text, a scrambled level
 * catalogue with its checksum, and a FakeMatch host whose seats run frame by frame. LevelPixels
 * feeds WriteCatalogue, and a Levels object then reads that folder. FakeMatch owns the settings,
 * players, models and seats, and the seats call back into it for models, controls, sounds and
 * effects. StepBall moves one ball the way a seat's frame would.
 */
#include "tests/game/match/match_fixture.h"

#include "game/rules/ball_speed.h"

#include "engine/foundation/files.h"
#include "engine/foundation/text_crypt.h"
#include "engine/foundation/tstring.h"
#include "engine/render/image_encode.h"

namespace ZubrikTest {

// Each cell fills two neighbouring pixels of a 26-pixel row, so row 1, column 2 sets pixels 30 and
// 31. Text beyond 14 rows or 13 columns is ignored.
std::vector<u32> LevelPixels(const std::vector<std::string>& rows) {
    std::vector<u32> pixels(Zubrik::kLevelPixels, 0);
    for (u32 r = 0; r < rows.size() && r < 14; ++r)
        for (u32 c = 0; c < rows[r].size() && c < 13; ++c) {
            const char ch = rows[r][c];
            if (ch == '.')
                continue;
            u32 colour = ch == 'H' ? 0x00FF00u : (0x204080u + static_cast<u32>(ch) * 0x030507u) & 0xFFFFFFu;
            // Reserves the 'H' colour for 'H' alone, so no other letter can come out as a hard
            // brick.
            if (colour == 0x00FF00u && ch != 'H')
                colour = 0x102030u;
            pixels[(r * 13 + c) * 2] = colour | 0xFF000000u;
            pixels[(r * 13 + c) * 2 + 1] = colour | 0xFF000000u;
        }
    return pixels;
}

void WriteCatalogue(const std::string& folder, const std::vector<std::vector<u32>>& images,
                    u32 checksum, bool seal_wrong) {
    std::string xml = "<levels>";
    u32 acc = 0;
    for (u32 i = 0; i < images.size(); ++i) {
        const std::string name = "lvl" + std::to_string(i + 1);
        KX::SavePNG((folder + "/" + name + ".png").c_str(), images[i].data(), 26, 14);
        xml += "<level value=\"" + name + "\"/>";
        // The image's checksum as the catalogue computes it.
        u32 sum = 0xDEADC0DEu;
        for (u32 p = 0; p < Zubrik::kLevelPixels; ++p) {
            u32 pixel = images[i][p];
            // Pixels with zero alpha are mixed in as the transparent pixel.
            if ((pixel >> 24) == 0)
                pixel = Zubrik::kTransparentPixel;
            sum += Zubrik::LevelChecksumMix(p + sum + pixel);
        }
        acc += Zubrik::LevelChecksumMix(i + 1 + acc + sum);
    }
    // With checksum 0 the computed seal is written, or one more than it when seal_wrong is set. A
    // non-zero checksum is written as given, and seal_wrong is then ignored.
    if (checksum == 0)
        checksum = seal_wrong ? acc + 1 : acc;
    xml += "<checksum value=\"" + std::to_string(checksum) + "\"/></levels>";
    KX::TString text(xml.c_str());
    KX::TextCrypt::EnCrypt(text, true);
    KX::SaveFile((folder + "/levels.xml").c_str(), reinterpret_cast<const unsigned char*>(text.c_str()),
                 text.Length(), KX::PathID::AsIs);
}

namespace {

void Box(KX::VoxelModel& m, u32 x, u32 y, u32 z, u32 colour) {
    m.SetSize({x, y, z});
    m.Fill(colour);
}

}  // namespace

// settings is declared before players, so it is built before players receives it. TryAgain runs
// only after every seat exists.
FakeMatch::FakeMatch(u32 n, Zubrik::Levels* l) : players(settings), num_players(n), levels(l) {
    players.num_players = n;
    Box(models[0], 12, 3, 2, 0xFF8080C0u);
    Box(models[1], 12, 3, 2, 0xFFC08080u);
    Box(models[2], 4, 4, 2, 0xFFFFFFFFu);
    for (u32 k = 0; k < 4; ++k)
        Box(extras[k], 12, 6, 2, 0xFF0000FFu + (k << 8));
    players.NewGame(true);
    for (u32 i = 0; i < n; ++i)
        seats.emplace_back(new Zubrik::PlayerInGame(*this, players, i));
    for (auto& s : seats)
        s->TryAgain();
}

// Seats are destroyed first, while the players, models and settings they were given still exist.
FakeMatch::~FakeMatch() { seats.clear(); }

void FakeMatch::Run(u32 frames) {
    for (u32 f = 0; f < frames; ++f)
        for (auto& s : seats) {
            u32 a = 0, b = 0;
            s->Update(1.0f / 60.0f, a, b);
        }
}

u32 FakeMatch::SoundCount(u32 seat, u32 sound) const {
    u32 n = 0;
    for (const Sound& s : sounds)
        n += (s.seat == seat && s.sound == sound) ? 1 : 0;
    return n;
}

bool StepBall(Zubrik::PlayerInGame& seat, Zubrik::Ball& ball, float seconds) {
    const bool slow = seat.extra.active_kind == Zubrik::ExtraKind_SlowDown;
    return ball.Update(Zubrik::BallSpeed::Travel(1.0f, 1.0f, seconds, slow), seat.FieldForBalls(), seat);
}

}  // namespace ZubrikTest
