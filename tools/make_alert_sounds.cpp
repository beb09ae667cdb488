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

using Partials = std::vector<std::pair<double, double>>; // (frequency ratio, weight)

const Partials kSine{{1, 1}};
const Partials kSoft{{1, 1}, {2, 0.1}};
const Partials kPiano{{1, 1}, {2, 0.35}, {3, 0.15}, {4, 0.06}};
const Partials kBell{{1, 1}, {2.76, 0.5}, {5.4, 0.25}, {8.93, 0.12}};
const Partials kMarimba{{1, 1}, {3.9, 0.2}};

// One struck note: its partials under a quick attack and an exponential decay; its pitch glides from
// `fromHz` to `toHz` (equal for a steady note).
struct Note {
    double start;
    double length;
    double fromHz;
    double toHz;
    double decay;
    double gain;
    const Partials *timbre;
};

Note note(double start, double length, int midi, double decay, double gain, const Partials &timbre)
{
    const double hz = noteHz(midi);
    return Note{start, length, hz, hz, decay, gain, &timbre};
}

void addNote(Samples &out, const Note &n)
{
    const size_t first = size_t(n.start * kRate);
    const size_t count = size_t(n.length * kRate);
    if (out.size() < first + count)
        out.resize(first + count, 0.0);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (n.fromHz + (n.toHz - n.fromHz) * t / n.length) / kRate;
        const double envelope = std::min(1.0, t / 0.005) * std::min(1.0, (n.length - t) / 0.02) * std::exp(-t * n.decay);
        double value = 0;
        for (const auto &[ratio, weight] : *n.timbre)
            value += weight * std::sin(ratio * phase);
        out[first + i] += n.gain * envelope * value;
    }
}

struct Sound {
    const char *file;
    std::vector<Note> notes;
};

// The files keep the names the settings store for the built-in sounds.
const std::vector<Sound> &sounds()
{
    static const std::vector<Sound> list{
        // a rising arpeggio
        {"sonarell-level-up-07-383747.wav",
         {note(0, 0.2, 72, 6, 0.3, kSoft), note(0.09, 0.2, 76, 6, 0.3, kSoft), note(0.18, 0.2, 79, 6, 0.3, kSoft),
          note(0.27, 0.5, 84, 6, 0.3, kSoft)}},
        // two piano notes, a fourth up
        {"echofarrow-notification-piano-443094.wav", {note(0, 0.5, 79, 5, 0.35, kPiano), note(0.18, 0.7, 84, 4, 0.35, kPiano)}},
        // two short blips
        {"notification_message-notify-6-313751.wav", {note(0, 0.08, 81, 20, 0.45, kSine), note(0.13, 0.08, 81, 20, 0.45, kSine)}},
        // a soft trill, three times
        {"tobiwendmark-ringtone-193209.wav",
         {note(0, 0.12, 76, 8, 0.3, kSoft), note(0.11, 0.12, 79, 8, 0.3, kSoft), note(0.22, 0.12, 76, 8, 0.3, kSoft),
          note(0.33, 0.12, 79, 8, 0.3, kSoft), note(0.44, 0.12, 76, 8, 0.3, kSoft), note(0.55, 0.12, 79, 8, 0.3, kSoft)}},
        // one bell, long decay
        {"kestrel-works-notification-bell-sound-1-376885.wav", {note(0, 1.2, 76, 3, 0.3, kBell)}},
        // a falling fifth
        {"velmora42-notification-457196.wav", {note(0, 0.25, 86, 7, 0.35, kSoft), note(0.15, 0.45, 79, 5, 0.35, kSoft)}},
        // a quick triple chime
        {"sonarell-new-notification-066-494545.wav",
         {note(0, 0.35, 84, 7, 0.22, kBell), note(0.07, 0.35, 88, 7, 0.22, kBell), note(0.14, 0.35, 91, 7, 0.22, kBell)}},
        // marimba, two notes
        {"sonarell-new-notification-09-352705.wav", {note(0, 0.3, 77, 10, 0.4, kMarimba), note(0.12, 0.4, 84, 9, 0.4, kMarimba)}},
        // an upward glide
        {"sonarell-new-notification-022-370046.wav", {Note{0, 0.35, 600, 1200, 0, 0.35, &kSine}}},
        // a major chord, struck
        {"sonarell-new-notification-062-494544.wav",
         {note(0, 0.7, 72, 4, 0.2, kPiano), note(0, 0.7, 76, 4, 0.2, kPiano), note(0, 0.7, 79, 4, 0.2, kPiano)}},
    };
    return list;
}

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
    for (const Sound &sound : sounds()) {
        Samples samples;
        for (const Note &n : sound.notes)
            addNote(samples, n);
        const std::string path = folder + "/" + sound.file;
        if (!writeWav(path, samples)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
