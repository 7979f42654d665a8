// Particle effects: the description file as data, the emitter's particle
// counts and lifetimes over fixed steps, spawning rules, the batch that
// reaches OpenGL, instances made through the service, and bad files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "engine/effects/particle_manager.h"
#include "engine/foundation/text_crypt.h"
#include "tests/engine/effects/effects_fixture.h"

namespace {

using KX::ParticleConfiguration;
using KXTest::EffectRef;

// Every test starts with a registry that holds only the spark.png texture, so emitters built from
// Emitter() find their texture.
class ParticleEffectTest : public KXTest::EffectsFolderTest {
protected:
    void SetUp() override {
        EffectsFolderTest::SetUp();
        // An empty list registers the sprite texture without any particle file.
        Describe({});
    }
    // One emitter with the sprite texture and the given elements.
    static std::string Emitter(const std::string& body) {
        // The texture element matters: an emitter whose texture does not load never becomes
        // active.
        return "<fx><sub_fx><texture_file_name value=\"spark.png\"/>" + body + "</sub_fx></fx>";
    }
};

TEST_F(ParticleEffectTest, DescriptionIsReadAsData) {
    // A full description: every known element once, an unknown element, an offset and scale_all at
    // effect level, and a second emitter naming a missing texture.
    EffectRef e(Load(R"(<fx>
        <anim_speed value="50"/>
        <sub_fx>
          <max_particles value="40"/><anim_speed value="200"/>
          <emitter_particles_per_second value="25"/><emitter_delay value="0.5"/>
          <emitter_life_time value="3"/><emitter_type value="0"/>
          <emitter_position value="1,2,3"/><emitter_size value="4,5"/>
          <life_time value="0.5" value2="1.5"/>
          <fade_in_duration value="0.2"/><fade_out_duration value="0.4"/>
          <start_size value="1" value2="2"/><end_size value="3" value2="3"/>
          <start_direction value="0,1,0" value2="0,2,0"/><start_speed value="2" value2="3"/>
          <start_color value="#ff000080" value2="#ff0000"/><end_color value="#00ff00"/>
          <blend_mode value="1"/><texture_file_name value="spark.png"/><flicker value="1"/>
          <keep_order/><move_with_emitter/><unknown value="9"/>
        </sub_fx>
        <emitter_position value="10,0,0"/>
        <sub_fx><texture_file_name value="missing.png"/></sub_fx>
        <scale_all value="2"/>
        </fx>)"));
    // The unknown element adds nothing; each sub_fx gives exactly one emitter.
    ASSERT_EQ(e->emitters.Count(), 2u);
    // anim_speed is read as a percentage: 50 gives 0.5 here, and 200 inside sub_fx gives a
    // time_scale of 2.
    EXPECT_FLOAT_EQ(e->anim_speed, 0.5f);
    const ParticleConfiguration& c = e->emitters[0]->file_configuration;
    EXPECT_EQ(c.max_particles, 40u);
    EXPECT_FLOAT_EQ(c.time_scale, 2.0f);
    EXPECT_FLOAT_EQ(c.spawn_rate, 25.0f);
    EXPECT_FLOAT_EQ(c.start_delay, 0.5f);
    EXPECT_FLOAT_EQ(c.spawn_duration, 3.0f);
    EXPECT_EQ(c.emitter_type, 0u);
    // scale_all doubles position, size, sizes and speeds of the emitters
    // before it; the offset applies to emitters that end after it.
    EXPECT_EQ(c.emitter_position, KX::Vector3D<float>(2, 4, 6));
    // emitter_size "4,5" doubled by scale_all gives 8,10; the missing z stays 0.
    EXPECT_EQ(c.emitter_size, KX::Vector3D<float>(8, 10, 0));
    EXPECT_FLOAT_EQ(c.life_time[0], 0.5f);
    EXPECT_FLOAT_EQ(c.life_time[1], 1.5f);
    // start_size value2 2 and start_speed 2 both come out doubled by scale_all to 4.
    EXPECT_FLOAT_EQ(c.start_size[1], 4.0f);
    EXPECT_FLOAT_EQ(c.start_speed[0], 4.0f);
    EXPECT_EQ(c.start_color[0][3], 0x80);
    EXPECT_EQ(c.start_color[1][3], 0xFF);  // missing components read 255
    EXPECT_EQ(c.end_color[0][1], 0xFF);
    EXPECT_EQ(c.end_color[0][0], 0x00);
    EXPECT_EQ(c.blend_mode, 1u);
    EXPECT_STREQ(c.texture_file_name.c_str(), "spark.png");
    // The low four flag bits hold exactly the keep_order and move_with_emitter flags.
    EXPECT_EQ(c.flags & 0xF, KX::ParticleFlag_KeepOrder | KX::ParticleFlag_MoveWithEmitter);
    // The fx-level emitter_position 10,0,0 comes after the first sub_fx and so applies to the
    // second one, and scale_all then doubles it to 20,0,0.
    EXPECT_EQ(e->emitters[1]->file_configuration.emitter_position, KX::Vector3D<float>(20, 0, 0));

    // Prepared for running: speeds multiplied in, random pairs and changes
    // flagged, flicker brightens the alphas.
    const ParticleConfiguration& run = e->emitters[0]->configuration;
    // Start velocity is direction times scaled speed: (0,1,0) x 4 = (0,4,0) and (0,2,0) x (3 x 2)
    // = (0,12,0).
    EXPECT_EQ(run.start_velocity[0], KX::Vector3D<float>(0, 4, 0));
    EXPECT_EQ(run.start_velocity[1], KX::Vector3D<float>(0, 12, 0));
    const KX::u32 expected = KX::ParticleFlag_RandomStartColor | KX::ParticleFlag_RandomStartSize |
                             KX::ParticleFlag_RandomStartVelocity | KX::ParticleFlag_RandomLifeTime |
                             KX::ParticleFlag_ColorChanges | KX::ParticleFlag_SizeChanges |
                             KX::ParticleFlag_VelocityChanges | KX::ParticleFlag_FadeIn |
                             KX::ParticleFlag_FadeOut | KX::ParticleFlag_Fade | KX::ParticleFlag_RandomAngle;
    // Checked as a subset, so other bits may also be set.
    EXPECT_EQ(run.flags & expected, expected);
    EXPECT_EQ(run.flags & KX::ParticleFlag_Acceleration, 0u);
    // Flicker raises the start alpha from 0x80 to 0xC0 in the running configuration, while the
    // file configuration keeps 0x80.
    EXPECT_EQ(run.start_color[0][3], 0xC0);
    // The reciprocal of the 0.2 s fade-in: 1 / 0.2 = 5.
    EXPECT_FLOAT_EQ(run.inverse_fade_in, 5.0f);
    // Loaded: active with a texture, not spawning; the emitter without its
    // texture never runs.
    EXPECT_TRUE(e->emitters[0]->IsActive());
    EXPECT_FALSE(e->emitters[0]->IsSpawning());
    EXPECT_FALSE(e->emitters[1]->IsActive());
    // Play does not wake the emitter whose missing.png failed to load.
    e->Play();
    EXPECT_FALSE(e->emitters[1]->IsActive());
}

TEST_F(ParticleEffectTest, AxisElementsActOnEarlierEmitters) {
    EffectRef e(Load(R"(<fx><sub_fx><emitter_position value="1,2,3"/><start_direction value="1,0,0"/></sub_fx>
        <scale_axis value="1" value2="3"/><swap_axis value="0" value2="2"/><swap_axis value="5" value2="0"/>
        <sub_fx><emitter_position value="1,2,3"/></sub_fx></fx>)"));
    ASSERT_EQ(e->emitters.Count(), 2u);
    // Trace: (1,2,3) with axis 1 scaled by 3 gives (1,6,3), and swapping axes 0 and 2 gives
    // (3,6,1); axis 5 is out of range, so that swap changes nothing. The direction (1,0,0)
    // likewise becomes (0,0,1).
    EXPECT_EQ(e->emitters[0]->file_configuration.emitter_position, KX::Vector3D<float>(3, 6, 1));
    EXPECT_EQ(e->emitters[0]->file_configuration.start_velocity[0], KX::Vector3D<float>(0, 0, 1));
    // The second emitter is read after every axis element and keeps its position.
    EXPECT_EQ(e->emitters[1]->file_configuration.emitter_position, KX::Vector3D<float>(1, 2, 3));
}

// Rate 2 per second and quarter-second steps: one particle every second
// step; a life of one second; spawning stops at 1.5 s and the emitter goes
// inactive when its last particle dies.
TEST_F(ParticleEffectTest, CountsAndLifetimesOverFixedSteps) {
    EffectRef e(Load(Emitter(R"(<emitter_particles_per_second value="2"/><life_time value="1" value2="1"/>
        <emitter_life_time value="1.5"/>)")));
    e->Restart(false);
    // Trace: particles are born at 0.5, 1.0 and 1.5 s and each lives 1 s, so they die at 1.5, 2.0
    // and 2.5 s; the count at 1.5 s stays 2 as one is born while one dies.
    const KX::u32 expected[] = {0, 1, 1, 2, 2, 2, 2, 1, 1, 0};
    for (size_t step = 0; step < sizeof expected / sizeof expected[0]; ++step) {
        SCOPED_TRACE(step);
        e->Update(0.25f);
        EXPECT_EQ(e->LiveCount(), expected[step]);
    }
    EXPECT_FALSE(e->IsActive());
    // Play spawns on the very next update (its accumulator starts at 1).
    e->Play();
    // A 0.01 s step is far below the 0.5 s spawn interval, so the particle comes from the
    // accumulator starting at 1.
    e->Update(0.01f);
    EXPECT_EQ(e->LiveCount(), 1u);
}

TEST_F(ParticleEffectTest, SpawningRules) {
    struct Case {
        const char* what;
        std::string body;
        float step;
        int steps;
        KX::u32 live;  // after the steps, from Restart
    };
    // Trace: 1000/s for 0.5 s asks for 500 particles, and both full-emitter cases hold 10; a 2 s
    // delay covers 7 x 0.25 = 1.75 s, and 9 steps leave 0.25 s at 100/s, giving 25; absurd values
    // fall to kMaxParticlesPerEmitter after one step.
    const Case cases[] = {
        {"no rate never spawns", R"(<emitter_particles_per_second value="0"/>)", 0.1f, 20, 0},
        {"a full emitter drops new particles", R"(<max_particles value="10"/><emitter_particles_per_second value="1000"/>
            <life_time value="10" value2="10"/>)", 0.1f, 5, 10},
        {"replace when full keeps it full", R"(<max_particles value="10"/><emitter_particles_per_second value="1000"/>
            <life_time value="10" value2="10"/><replace_when_full/>)", 0.1f, 5, 10},
        {"a start delay holds everything", R"(<emitter_delay value="2"/><emitter_particles_per_second value="100"/>)",
         0.25f, 7, 0},
        {"after the delay it runs", R"(<emitter_delay value="2"/><emitter_particles_per_second value="100"/>)",
         0.25f, 9, 25},
        {"absurd counts are cut", R"(<max_particles value="2000000000"/><emitter_particles_per_second value="2000000000"/>)",
         0.1f, 1, KX::kMaxParticlesPerEmitter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectRef e(Load(Emitter(c.body)));
        e->Restart(false);
        for (int i = 0; i < c.steps; ++i)
            e->Update(c.step);
        EXPECT_EQ(e->LiveCount(), c.live);
    }
}

// Serials grow with each spawn. After two more steps on the full emitter, some live particle
// carries a serial above the highest seen before, so old particles were replaced instead of new
// ones dropped.
TEST_F(ParticleEffectTest, ReplaceWhenFullRenewsParticles) {
    EffectRef e(Load(Emitter(R"(<max_particles value="10"/><emitter_particles_per_second value="1000"/>
        <life_time value="10" value2="10"/><replace_when_full/>)")));
    e->Restart(false);
    e->Update(0.1f);
    KX::u32 newest = 0;
    for (KX::u32 i = 0; i < e->LiveCount(); ++i)
        newest = std::max(newest, e->emitters[0]->Particles()[i].serial);
    e->Update(0.1f);
    e->Update(0.1f);
    KX::u32 renewed = 0;
    for (KX::u32 i = 0; i < e->LiveCount(); ++i)
        renewed += e->emitters[0]->Particles()[i].serial > newest;
    EXPECT_GT(renewed, 0u);
}

TEST_F(ParticleEffectTest, SizesPositionsAndFades) {
    struct Case {
        const char* what;
        std::string body;
        float min_size, max_size;  // of every particle after 0.9 s
    };
    const Case cases[] = {
        {"fixed start and end keep the start size", R"(<start_size value="1" value2="1"/><end_size value="3" value2="3"/>)",
         1.0f, 1.0f},
        {"a random start grows towards the end", R"(<start_size value="1" value2="1.5"/><end_size value="3" value2="3"/>)",
         1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero start and end directions give particles no speed, so each stays where it was born.
        EffectRef e(Load(Emitter(c.body + R"(<life_time value="1" value2="1"/><emitter_particles_per_second value="10"/>
            <start_direction value="0,0,0" value2="0,0,0"/><end_direction value="0,0,0" value2="0,0,0"/>
            <emitter_position value="5,6,7"/>)")));
        // Effect at (100,200,0) plus emitter position (5,6,7) puts every particle at (105,206,7).
        e->PlayAt(KX::Vector3D<float>(100, 200, 0));
        for (int i = 0; i < 9; ++i)
            e->Update(0.1f);
        // At 10 per second for 0.9 s with a 1 s life, more than 5 particles are alive.
        ASSERT_GT(e->LiveCount(), 5u);
        bool grew = false;
        for (KX::u32 i = 0; i < e->LiveCount(); ++i) {
            const KX::Particle& p = e->emitters[0]->Particles()[i];
            EXPECT_GE(p.size, c.min_size - 1e-4f);
            EXPECT_LE(p.size, c.max_size + 1e-4f);
            // 1.6 lies above the largest random start size of 1.5, so only a particle that grew
            // passes it.
            grew = grew || p.size > 1.6f;
            // A zero emitter size is a point: every particle at the effect
            // position plus the emitter position, and without speed it stays.
            EXPECT_EQ(p.position, KX::Vector3D<float>(105, 206, 7));
        }
        EXPECT_EQ(grew, c.max_size > 1.0f);
    }
}

TEST_F(ParticleEffectTest, BatchReachesOpenGLWithMasterAlpha) {
    EffectRef e(Load(Emitter(R"(<emitter_particles_per_second value="100"/><life_time value="5" value2="5"/>
        <fade_in_duration value="0"/><start_color value="#ff8040ff" value2="#ff8040ff"/>
        <end_color value="#ff8040ff" value2="#ff8040ff"/>
        <start_size value="2" value2="2"/><initial_angle value="0" value2="0"/><blend_mode value="1"/>)")));
    e->Restart(false);
    e->Update(0.1f);
    // 100 per second over 0.1 s with a 5 s life leaves 10 live particles.
    ASSERT_EQ(e->LiveCount(), 10u);
    struct Case {
        float master_alpha;
        int draws;
        int alpha_byte;
    };
    // Master alpha 1 gives alpha byte 255, 0.5 gives 127 (255 x 0.5 cut down), and a negative
    // value draws nothing.
    const Case cases[] = {{1.0f, 1, 255}, {0.5f, 1, 127}, {-1.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master_alpha);
        // Clears the recorded GL calls so the draw count covers this Render alone.
        KX::test::Recorded().calls.clear();
        e->master_alpha = c.master_alpha;
        e->Render();
        EXPECT_EQ(gl.Count("DrawElements"), c.draws);
        if (c.draws) {
            // Colour #ff8040ff gives red 255 and green 0x80 = 128 in vertex 3.
            const KX::ParticleVertex& v = KX::target_vertex_array[3];
            EXPECT_EQ(v.rgba[0], 255);
            EXPECT_EQ(v.rgba[1], 128);
            EXPECT_EQ(v.rgba[3], c.alpha_byte);
            // A quad of half edge 2 around the particle, in the plane of its z.
            const KX::Particle& p = e->emitters[0]->Particles()[9];
            EXPECT_NEAR(KX::target_vertex_array[0].x, p.position.x - 2, 1e-4);
            EXPECT_NEAR(KX::target_vertex_array[0].y, p.position.y + 2, 1e-4);
            EXPECT_NEAR(KX::target_vertex_array[3].x, p.position.x + 2, 1e-4);
            EXPECT_NEAR(KX::target_vertex_array[3].y, p.position.y - 2, 1e-4);
        }
    }
}

TEST_F(ParticleEffectTest, InstancesHaveParticlesOfTheirOwn) {
    // The file is written, then the registry is cleared and described again so the particle
    // resource is registered under the hash of "sparks".
    Write("sparks.pfx", Emitter(R"(<emitter_particles_per_second value="10"/>)"));
    registry->Clear();
    Describe({"sparks.pfx"});
    KX::ParticleManager manager(registry);
    // A hash with no registered description gives a null instance.
    EXPECT_EQ(manager.CreateEffect(KX::GenerateHashFromString("missing")), nullptr);
    KX::ParticleEffectInstance* a = manager.CreateEffect(KX::GenerateHashFromString("sparks"));
    KX::ParticleEffectInstance* b = manager.CreateEffect(KX::GenerateHashFromString("sparks"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->SetPosition(1, 2, 3);
    a->Play();
    for (int i = 0; i < 5; ++i) {
        a->Update(0.1f);
        b->Update(0.1f);
    }
    // Only the played instance spawns, so the two instances do not share one particle store.
    EXPECT_GT(static_cast<KX::ParticleEffectInstance_Combi*>(a)->Effect()->LiveCount(), 0u);
    EXPECT_EQ(static_cast<KX::ParticleEffectInstance_Combi*>(b)->Effect()->LiveCount(), 0u);
    // The caller owns each instance and deletes it directly.
    delete a;
    delete b;
}

TEST_F(ParticleEffectTest, DamagedFilesFailOrAreBounded) {
    KX::TString scrambled(Emitter("").c_str());
    // The scrambled form of a valid one-emitter description must load like plain text.
    KX::TextCrypt::EnCrypt(scrambled, false);
    KX::TString damaged = scrambled;
    // Flipping the low bit of byte 2 of the scrambled text must make the load fail.
    damaged[2] = static_cast<char>(damaged[2] ^ 1);
    // 300 emitters exceed kMaxEmitters, and the load keeps exactly that many.
    std::string many = "<fx>";
    for (int i = 0; i < 300; ++i)
        many += "<sub_fx><anim_speed value=\"7\"/></sub_fx>";
    many += "</fx>";
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        KX::u32 emitters;
    };
    const Case cases[] = {
        {"scrambled", scrambled.c_str(), true, 1},
        {"scrambled with a bad checksum", damaged.c_str(), false, 0},
        {"too many emitters", many, true, KX::kMaxEmitters},
        {"unterminated", "<fx><sub_fx><max_particles value=\"3\"", true, 1},
        {"nonsense numbers", Emitter(R"(<max_particles value="-5"/><anim_speed value="nan"/>
            <emitter_particles_per_second value="-100"/><flicker value="-1"/>)"), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KX::ParticleEffect_Combi* e = new KX::ParticleEffect_Combi(1);
        e->resources = registry;
        // Every effect, whether it loaded or not, must still get through Restart, ten updates,
        // Render and Release.
        EXPECT_EQ(e->CreateFromText(c.text.c_str(), "test"), c.ok);
        if (c.ok) {
            EXPECT_EQ(e->emitters.Count(), c.emitters);
        }
        EXPECT_FLOAT_EQ(e->anim_speed, 1.0f);  // emitter elements never act on the effect
        e->Restart(false);
        for (int i = 0; i < 10; ++i)
            e->Update(0.1f);
        e->Render();
        e->Release();
    }
}

// Counts outside 0..65536 are cut to the nearer end and reported as
// written, even beyond 32 bits.
TEST(ParticleCount, CountsAreCutAndReportedAsWritten) {
    struct Case {
        const char* text;
        KX::u32 count;
        const char* message;  // null: none
    };
    // 4294967295 does not fit a 32-bit signed value, yet the message repeats the text as written.
    const Case cases[] = {
        {"100", 100, nullptr},
        {"65536", 65536, nullptr},
        {"65537", 65536, "max_particles 65537 cut to 65536"},
        {"4294967295", 65536, "max_particles 4294967295 cut to 65536"},
        {"-5", 0, "max_particles -5 cut to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Stderr is captured around the one call so only its message is compared.
        testing::internal::CaptureStderr();
        EXPECT_EQ(KX::ParticleCount(c.text, "fx.xml"), c.count);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message)
            EXPECT_NE(err.find(std::string("fx.xml: ") + c.message + "\n"), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
}

// A small file cannot make an effect hold more than 65536 particles in all
// its emitters together: the first emitters keep their counts.
TEST_F(ParticleEffectTest, AllEmittersTogetherHoldAtMostTheEffectsBound) {
    // kMaxEmitters emitters ask for 65536 each; the message's total of 16777216 is that product.
    std::string text = "<fx>";
    for (KX::u32 i = 0; i < KX::kMaxEmitters; ++i)
        text += "<sub_fx><texture_file_name value=\"spark.png\"/><max_particles value=\"65536\"/></sub_fx>";
    text += "</fx>";
    KX::ParticleEffect_Combi* e = new KX::ParticleEffect_Combi(1);
    e->resources = registry;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(e->CreateFromText(text.c_str(), "many.xml"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("many.xml: 16777216 particles in all emitters cut to 65536"), std::string::npos) << err;
    KX::u64 total = 0;
    for (KX::ParticleEffect* emitter : e->emitters)
        total += emitter->configuration.max_particles;
    // Together they hold the effect's bound, and the first emitter keeps all 65536, so the
    // remaining emitters get none.
    EXPECT_EQ(total, KX::kMaxParticlesPerEffect);
    EXPECT_EQ(e->emitters[0]->configuration.max_particles, 65536u);
    e->Release();
}

// keep_order with replace_when_full at the largest emitter: every frame
// expires many particles, each removal must not shift the rest. The alarm
// ends the run should it take minutes (it did: one shift per particle).
TEST_F(ParticleEffectTest, KeepOrderRemovesExpiredParticlesInOnePass) {
    // 4,000,000 per second asks for about 66667 spawns per 1/60 s step, beyond the 65536 capacity,
    // while the 0.05 to 0.2 s lives expire many particles each frame.
    EffectRef e(Load(Emitter(R"(<max_particles value="65536"/><emitter_particles_per_second value="4000000"/>
        <life_time value="0.05" value2="0.2"/><keep_order/><replace_when_full/>)")));
    e->Restart(false);
    // alarm(60) ends the process through SIGALRM if the 12 frames run for over a minute; alarm(0)
    // cancels it once they finish.
    alarm(60);
    for (int frame = 0; frame < 12; ++frame) {
        e->Update(1.0f / 60.0f);
        const KX::ParticleEffect& emitter = *e->emitters[0];
        ASSERT_GT(emitter.LiveCount(), 0u);
        // Serials strictly increasing in storage order show that spawn order survives the removals
        // of each frame.
        for (KX::u32 i = 1; i < emitter.LiveCount(); ++i)
            ASSERT_LT(emitter.Particles()[i - 1].serial, emitter.Particles()[i].serial) << "frame " << frame;
    }
    alarm(0);
}

}  // namespace
