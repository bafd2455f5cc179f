// Codec speed as a multiple of real time (encode and decode of 8 kHz mono), and the CPU share
// of a running compressed recording on the null device in real time.
#include "audio/Wave.h"
#include "platform/acm/Acm.h"
#include "platform/waveio/NullBackend.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <thread>

using namespace vl::acm;

namespace {

// Sizes the test signal and is also the numerator of the speed figure, so the two stay in step
// when it changes.
constexpr int kSeconds = 10;

std::vector<std::uint8_t> Speech()
{
    // A rich signal (two tones and a sweep) so that codecs do real work.
    std::vector<std::uint8_t> pcm(std::size_t(kSeconds) * 16000);
    // Two bytes a sample: the 160,000 bytes hold exactly the 80,000 samples the loop writes.
    auto* s = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < kSeconds * 8000; ++i) {
        const double t = i / 8000.0;
        // The two amplitudes add up to at most 10,000, so the cast to 16 bits can't overflow. The
        // second term starts at 300 Hz and climbs by 400 Hz each second.
        s[i] = std::int16_t(6000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * (300 + 200 * t) * t));
    }
    return pcm;
}

// Encode and Decode both take the codec's format from here, so what one benchmark measures matches
// the other.
WaveFormat CodecFormat(std::uint16_t tag)
{
    WaveFormat f;
    GetFormat(FindDriver(tag), tag, &f);
    return f;
}

void Encode(benchmark::State& state, std::uint16_t tag)
{
    const auto pcm = Speech();
    const WaveFormat codec = CodecFormat(tag);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // A new stream for each iteration: no codec state carries over from the last pass, and the
        // cost of opening is part of the figure.
        std::unique_ptr<Stream> s;
        if (Stream::Open(WaveFormat::telephonePcm(), codec, &s) != MMSYSERR_NOERROR) {
            state.SkipWithError("no encoder");
            return;
        }
        out.clear();
        // Blocks of 1280 bytes are 640 samples, or 80 ms. The ten seconds make 125 full blocks;
        // the minimum guards a shorter last one should the length change.
        for (std::size_t at = 0; at < pcm.size(); at += 1280)
            s->Convert(pcm.data() + at, std::min<std::size_t>(1280, pcm.size() - at), out);
        benchmark::DoNotOptimize(out.data());
    }
    // The library divides this by the measured time: 100 passes over 10 s of sound in 0.5 s give
    // 2000.
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Decode(benchmark::State& state, std::uint16_t tag)
{
    const WaveFormat codec = CodecFormat(tag);
    std::vector<std::uint8_t> coded;
    if (tag == WAVE_FORMAT_DSPGROUP_TRUESPEECH) {
        // The division is whole: 80,000 / 240 gives 333 frames, times 32 is 10,656 bytes, a little
        // under ten seconds of sound.
        coded.assign(std::size_t(kSeconds) * 8000 / 240 * 32, 0);   // no encoder: silent frames
    } else {
        // Coded once ahead of the loop, so the timing covers decoding alone.
        std::unique_ptr<Stream> enc;
        Stream::Open(WaveFormat::telephonePcm(), codec, &enc);
        const auto pcm = Speech();
        enc->Convert(pcm.data(), pcm.size(), coded);
    }
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        std::unique_ptr<Stream> s;
        if (Stream::Open(codec, WaveFormat::telephonePcm(), &s) != MMSYSERR_NOERROR) {
            state.SkipWithError("no decoder");
            return;
        }
        out.clear();
        s->Convert(coded.data(), coded.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Counts the CPU time of all threads in the process, so work done on a recording thread is
// included.
double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A GSM 6.10 call recording in thread mode, in real time; CPU time over wall time.
void RecordingCpuShare(benchmark::State& state)
{
    vl::wave::SetEnabledBackends({"null"});
    auto null = vl::wave::NullBackend::instance();
    null->setSpeed(1);
    null->setSignal(vl::wave::NullBackend::Tone(1000, 0.4));
    QTemporaryDir dir;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        CWave wave;
        wave.SetFormat(int(state.range(0)), 1500);
        wave.m_Writer.m_strFileName = dir.filePath("bench.wav");
        wave.m_Writer.m_bCompress = 1;
        // Both clocks start before Record and are read after StopAndWait, so starting and stopping
        // count, while setting up the object does not.
        const auto start = std::chrono::steady_clock::now();
        const double cpu0 = CpuSeconds();
        if (!wave.Record(nullptr, wave.m_nCodecBlockSize, nullptr, 0, CALLBACK_THREAD)) {
            state.SkipWithError("no recording");
            return;
        }
        // This thread sleeps and uses next to no CPU, which leaves the recording's own work in the
        // figure.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        wave.StopAndWait();
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // 0.04 s of CPU over 2 s gives 2 percent.
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
}

}   // namespace

#define CODEC_BENCH(name, tag)                                           \
    BENCHMARK_CAPTURE(Encode, name, tag)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(Decode, name, tag)->Unit(benchmark::kMillisecond);

CODEC_BENCH(gsm610, WAVE_FORMAT_GSM610)
CODEC_BENCH(g723_1, WAVE_FORMAT_G723_1)
CODEC_BENCH(ms_adpcm, WAVE_FORMAT_ADPCM)
CODEC_BENCH(ima_adpcm, WAVE_FORMAT_IMA_ADPCM)
CODEC_BENCH(alaw, WAVE_FORMAT_ALAW)
CODEC_BENCH(mulaw, WAVE_FORMAT_MULAW)
BENCHMARK_CAPTURE(Decode, truespeech, WAVE_FORMAT_DSPGROUP_TRUESPEECH)->Unit(benchmark::kMillisecond);
// One iteration already lasts over two seconds. Real time is reported because the benchmark thread
// mostly sleeps.
BENCHMARK(RecordingCpuShare)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
