// Writes the ten built-in order-alert sounds as WAV files (16-bit mono PCM, 22,050 Hz) into the folder
// given (default: app/assets/sounds). Each is synthesised here from sine partials with its own pattern,
// so the sounds are this project's own work; the files are committed and shipped as assets.
//
//   make_alert_sounds [folder]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

double noteHz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A struck tone: partials (ratio, weight) under a quick attack and an exponential decay.
void addTone(Samples &out, double start, double length, double hz, double decay, double gain,
             const std::vector<std::pair<double, double>> &partials = {{1, 1}})
{
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (length - t) / 0.02);
        double value = 0;
        for (const auto &[ratio, weight] : partials)
            value += weight * std::sin(2 * kPi * hz * ratio * t);
        out[first + i] += gain * attack * release * std::exp(-t * decay) * value;
    }
}

// A tone whose pitch glides from `fromHz` to `toHz`.
void addGlide(Samples &out, double start, double length, double fromHz, double toHz, double gain)
{
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double hz = fromHz + (toHz - fromHz) * t / length;
        phase += 2 * kPi * hz / kRate;
        const double envelope = std::min(1.0, t / 0.01) * std::min(1.0, (length - t) / 0.05);
        out[first + i] += gain * envelope * std::sin(phase);
    }
}

const std::vector<std::pair<double, double>> kPiano{{1, 1}, {2, 0.35}, {3, 0.15}, {4, 0.06}};
const std::vector<std::pair<double, double>> kBell{{1, 1}, {2.76, 0.5}, {5.4, 0.25}, {8.93, 0.12}};
const std::vector<std::pair<double, double>> kMarimba{{1, 1}, {3.9, 0.2}};
const std::vector<std::pair<double, double>> kSoft{{1, 1}, {2, 0.1}};

struct Sound {
    const char *file;
    Samples (*make)();
};

const Sound kSounds[] = {
    {"sonarell-level-up-07-383747.wav", [] { // rising arpeggio
         Samples s;
         const int notes[] = {72, 76, 79, 84};
         for (int i = 0; i < 4; ++i)
             addTone(s, i * 0.09, i == 3 ? 0.5 : 0.2, noteHz(notes[i]), 6, 0.3, kSoft);
         return s;
     }},
    {"echofarrow-notification-piano-443094.wav", [] { // two piano notes, a fourth up
         Samples s;
         addTone(s, 0, 0.5, noteHz(79), 5, 0.35, kPiano);
         addTone(s, 0.18, 0.7, noteHz(84), 4, 0.35, kPiano);
         return s;
     }},
    {"notification_message-notify-6-313751.wav", [] { // two short blips
         Samples s;
         addTone(s, 0, 0.08, noteHz(81), 20, 0.45);
         addTone(s, 0.13, 0.08, noteHz(81), 20, 0.45);
         return s;
     }},
    {"tobiwendmark-ringtone-193209.wav", [] { // a soft trill, three times
         Samples s;
         for (int i = 0; i < 6; ++i)
             addTone(s, i * 0.11, 0.12, noteHz(i % 2 ? 79 : 76), 8, 0.3, kSoft);
         return s;
     }},
    {"kestrel-works-notification-bell-sound-1-376885.wav", [] { // one bell, long decay
         Samples s;
         addTone(s, 0, 1.2, noteHz(76), 3, 0.3, kBell);
         return s;
     }},
    {"velmora42-notification-457196.wav", [] { // a falling fifth
         Samples s;
         addTone(s, 0, 0.25, noteHz(86), 7, 0.35, kSoft);
         addTone(s, 0.15, 0.45, noteHz(79), 5, 0.35, kSoft);
         return s;
     }},
    {"sonarell-new-notification-066-494545.wav", [] { // quick triple chime
         Samples s;
         const int notes[] = {84, 88, 91};
         for (int i = 0; i < 3; ++i)
             addTone(s, i * 0.07, 0.35, noteHz(notes[i]), 7, 0.22, kBell);
         return s;
     }},
    {"sonarell-new-notification-09-352705.wav", [] { // marimba, two notes
         Samples s;
         addTone(s, 0, 0.3, noteHz(77), 10, 0.4, kMarimba);
         addTone(s, 0.12, 0.4, noteHz(84), 9, 0.4, kMarimba);
         return s;
     }},
    {"sonarell-new-notification-022-370046.wav", [] { // an upward glide
         Samples s;
         addGlide(s, 0, 0.35, 600, 1200, 0.35);
         return s;
     }},
    {"sonarell-new-notification-062-494544.wav", [] { // a major chord, struck
         Samples s;
         for (int note : {72, 76, 79})
             addTone(s, 0, 0.7, noteHz(note), 4, 0.2, kPiano);
         return s;
     }},
};

void put16(std::ofstream &out, uint16_t value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream &out, uint32_t value)
{
    put16(out, uint16_t(value & 0xFFFF));
    put16(out, uint16_t(value >> 16));
}

bool writeWav(const std::string &path, const Samples &samples)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    double peak = 0;
    for (double value : samples)
        peak = std::max(peak, std::fabs(value));
    const double scale = peak > 0 ? 0.8 / peak : 0; // the same loudness for every sound
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (double value : samples)
        put16(out, uint16_t(int16_t(std::lround(std::clamp(value * scale, -1.0, 1.0) * 32767))));
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string folder = argc > 1 ? argv[1] : "app/assets/sounds";
    for (const Sound &sound : kSounds) {
        const std::string path = folder + "/" + sound.file;
        if (!writeWav(path, sound.make())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
