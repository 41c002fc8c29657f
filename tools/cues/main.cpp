// Writes the program's five default sound cues as short 16-bit mono WAV files.
//   qb-cues FOLDER
// Each cue is synthesised from a few partials under an envelope, so the files are made at build
// time and no recording is kept in the repository.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

using Voice = std::function<double(double t)>;

std::vector<int16_t> render(double seconds, const Voice& voice)
{
    const int frames = int(seconds * sampleRate);
    std::vector<int16_t> samples(size_t(frames), 0);
    // A 3 ms ramp at each end keeps the cue from clicking.
    const double ramp = 0.003;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        const double edge = std::min({1.0, t / ramp, (seconds - t) / ramp});
        const double value = std::clamp(voice(t) * edge, -1.0, 1.0);
        samples[size_t(i)] = int16_t(std::lround(value * 32767 * 0.7));
    }
    return samples;
}

void putLE(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    putLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLE(out, 16, 4);
    putLE(out, 1, 2); // PCM
    putLE(out, 1, 2); // mono
    putLE(out, sampleRate, 4);
    putLE(out, sampleRate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out.write("data", 4);
    putLE(out, dataBytes, 4);
    for (const int16_t s : samples)
        putLE(out, uint16_t(s), 2);
    return bool(out);
}

double decay(double t, double rate)
{
    return std::exp(-t * rate);
}

// A small deterministic noise source, so every build writes the same bytes.
struct Noise {
    uint32_t state = 0x2545F491u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

struct Cue {
    const char* name;
    double seconds;
    Voice voice;
};

std::vector<Cue> cues()
{
    auto blowNoise = std::make_shared<Noise>();
    auto blowLow = std::make_shared<double>(0.0);
    return {
        // A quick falling drop, like a cork.
        {"Pop", 0.09,
         [](double t) {
             const double phase = 2 * pi * (900 * t - 3500 * t * t);
             return std::sin(phase) * decay(t, 45);
         }},
        // A small bright strike on metal.
        {"Tink", 0.22,
         [](double t) {
             return (0.7 * std::sin(2 * pi * 2637 * t) + 0.3 * std::sin(2 * pi * 5274 * t)) * decay(t, 28);
         }},
        // A breath of filtered noise that swells and fades.
        {"Blow", 0.38,
         [blowNoise, blowLow](double t) {
             *blowLow += 0.08 * (blowNoise->next() - *blowLow);
             const double swell = std::sin(pi * t / 0.38);
             return 2.6 * *blowLow * swell * swell;
         }},
        // A struck glass: inharmonic partials with a slow ring.
        {"Glass", 0.46,
         [](double t) {
             return (0.5 * std::sin(2 * pi * 1568 * t) + 0.3 * std::sin(2 * pi * 2349 * t)
                     + 0.2 * std::sin(2 * pi * 4186 * t * 1.01))
                 * decay(t, 9);
         }},
        // A low tone trembling at a cat's purr rate.
        {"Purr", 0.42,
         [](double t) {
             const double tremble = 0.55 + 0.45 * std::sin(2 * pi * 26 * t);
             const double body = 0.7 * std::sin(2 * pi * 180 * t) + 0.3 * std::sin(2 * pi * 360 * t);
             return body * tremble * std::min(1.0, t / 0.05) * decay(t, 3);
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const Cue& cue : cues()) {
        const std::string path = folder + "/" + cue.name + ".wav";
        if (!writeWav(path, render(cue.seconds, cue.voice))) {
            std::fprintf(stderr, "qb-cues: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
