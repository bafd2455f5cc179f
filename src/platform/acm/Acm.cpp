#include "platform/acm/Acm.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vl::acm {
namespace {

// One row per compressed format: its block geometry at 8 kHz mono and the FFmpeg codecs.
struct CodecRow {
    std::uint16_t tag;
    // Must equal the id of a row in kDrivers; a codec with an unmatched number would never be
    // enumerated.
    UINT driver;
    const char* encoder;   // nullptr: decode only
    const char* decoder;
    // A value of 1 also tells Convert that the format has no frames and may be processed in one
    // large step.
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    // Follows from the other columns: 8000 * blockAlign / samplesPerBlock, for example 8000 * 65 /
    // 320 = 1625 for GSM.
    std::uint32_t avgBytesPerSec;
    // Describes the formats offered here only. A stream recomputes the figure from the block align
    // it is given.
    std::uint32_t samplesPerBlock;
};

// Each tag appears once, since RowForTag stops at the first match. There is no PCM row, so a PCM
// tag is handled separately by the callers.
constexpr CodecRow kCodecs[] = {
    {WAVE_FORMAT_ADPCM, 1, "adpcm_ms", "adpcm_ms", 256, 4, 4096, 500},
    {WAVE_FORMAT_IMA_ADPCM, 2, "adpcm_ima_wav", "adpcm_ima_wav", 256, 4, 4055, 505},
    {WAVE_FORMAT_ALAW, 3, "pcm_alaw", "pcm_alaw", 1, 8, 8000, 1},
    {WAVE_FORMAT_MULAW, 3, "pcm_mulaw", "pcm_mulaw", 1, 8, 8000, 1},
    {WAVE_FORMAT_GSM610, 4, "libgsm_ms", "gsm_ms", 65, 0, 1625, 320},
    {WAVE_FORMAT_G723_1, 5, "g723_1", "g723_1", 24, 0, 800, 240},
    {WAVE_FORMAT_DSPGROUP_TRUESPEECH, 6, nullptr, "truespeech", 32, 1, 1067, 240},
};

struct DriverRow {
    UINT id;
    const char* shortName;
    const char* longName;
};

// The order is visible outside: EnumDrivers keeps it, and FindDriver returns the first match. Ids
// start at 1 because FindDriver uses 0 for "none".
constexpr DriverRow kDrivers[] = {
    {1, "MS-ADPCM", "Microsoft ADPCM"},
    {2, "IMA ADPCM", "IMA ADPCM"},
    {3, "CCITT G.711", "CCITT G.711 A-Law and u-Law"},
    {4, "GSM 6.10", "GSM 6.10 (Microsoft form)"},
    {5, "G.723.1", "ITU G.723.1"},
    {6, "DSP Group TrueSpeech", "DSP Group TrueSpeech(TM)"},
};

const CodecRow* RowForTag(std::uint16_t tag)
{
    for (const auto& row : kCodecs)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

// Decoding is the minimum for a format to be listed; a missing encoder only affects canEncode.
bool Available(const CodecRow& row) { return avcodec_find_decoder_by_name(row.decoder) != nullptr; }

bool CanEncode(const CodecRow& row) { return row.encoder && avcodec_find_encoder_by_name(row.encoder); }

// The extra bytes of our own formats.
std::vector<std::uint8_t> ExtraFor(const CodecRow& row)
{
    std::vector<std::uint8_t> e;
    // Writes the low byte first, as wave headers need, whatever the host's byte order. Negative
    // values come out in two's complement: -256 becomes 00 FF.
    auto put16 = [&e](int v) {
        e.push_back(std::uint8_t(v & 0xFF));
        e.push_back(std::uint8_t((v >> 8) & 0xFF));
    };
    switch (row.tag) {
    case WAVE_FORMAT_ADPCM: {
        // The seven standard predictor pairs of Microsoft ADPCM. With the two words before them
        // the extra data is 2 + 2 + 7 * 4 = 32 bytes; the count written below must match the
        // table.
        static const int kCoef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
        put16(int(row.samplesPerBlock));
        put16(7);
        for (const auto& c : kCoef) {
            put16(c[0]);
            put16(c[1]);
        }
        break;
    }
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_GSM610:
        put16(int(row.samplesPerBlock));
        break;
    case WAVE_FORMAT_G723_1:
        // The configuration word and the two code words that G.723.1 players expect.
        put16(2);
        put16(0x9ACE);
        put16(0xF732);
        put16(0xAEA2);
        put16(0xACDE);
        break;
    case WAVE_FORMAT_DSPGROUP_TRUESPEECH:
        put16(1);     // revision
        put16(240);   // samples per block
        // Zero-fills from the 4 bytes written so far up to the fixed length of 32.
        e.resize(32, 0);
        break;
    default:
        break;
    }
    return e;
}

WaveFormat CodecFormat(const CodecRow& row)
{
    WaveFormat f;
    f.wFormatTag = row.tag;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.nAvgBytesPerSec = row.avgBytesPerSec;
    f.nBlockAlign = row.blockAlign;
    f.wBitsPerSample = row.bitsPerSample;
    f.extra = ExtraFor(row);
    return f;
}

WaveFormat Pcm8Bit()
{
    // Starts from the 16-bit telephone format, so the three size fields must change together: 8000
    // samples of one byte each give 8000 bytes per second.
    WaveFormat f = WaveFormat::telephonePcm();
    f.nAvgBytesPerSec = 8000;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 8;
    return f;
}

bool IsTelephonePcm(const WaveFormat& f)
{
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.nSamplesPerSec == 8000 && f.wBitsPerSample == 16;
}

// Samples per block of a compressed format as a file gives it (its own block align).
std::uint32_t SamplesPerBlock(const WaveFormat& f)
{
    const std::uint32_t ch = f.nChannels ? f.nChannels : 1;
    switch (f.wFormatTag) {
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
        // One byte holds one sample, so the block align divided by the channels is the count.
        return f.nBlockAlign / ch;
    case WAVE_FORMAT_GSM610:
        // Two GSM frames of 160 samples are packed together into one 65-byte block.
        return 320;
    case WAVE_FORMAT_G723_1:
    case WAVE_FORMAT_DSPGROUP_TRUESPEECH:
        return 240;
    case WAVE_FORMAT_IMA_ADPCM:
        // Each channel's 4-byte block header already holds one sample, and the rest are 4 bits
        // each: (256 - 4) * 8 / 4 + 1 = 505 for mono. The comparison keeps the unsigned
        // subtraction from wrapping; a block with no room for data gives 0, which Open rejects.
        return f.nBlockAlign > 4 * ch ? (f.nBlockAlign - 4 * ch) * 8 / (4 * ch) + 1 : 0;
    case WAVE_FORMAT_ADPCM:
        // Here the header takes 7 bytes per channel and holds two samples, with two more in each
        // following byte: (256 - 7) * 2 + 2 = 500 for mono.
        return f.nBlockAlign > 7 * ch ? (f.nBlockAlign - 7 * ch) * 2 / ch + 2 : 0;
    default:
        return 0;
    }
}

}   // namespace

std::vector<DriverInfo> EnumDrivers()
{
    std::vector<DriverInfo> drivers;
    for (const auto& d : kDrivers) {
        DriverInfo info;
        info.id = d.id;
        info.shortName = d.shortName;
        info.longName = d.longName;
        for (const auto& row : kCodecs) {
            if (row.driver == d.id && Available(row)) {
                info.formatTags.push_back(row.tag);
                // One encodable row is enough, which matters for a driver with several tags such
                // as G.711.
                info.canEncode = info.canEncode || CanEncode(row);
            }
        }
        // A driver with none of its codecs in the library is left out, but the others keep their
        // ids.
        if (!info.formatTags.empty())
            drivers.push_back(std::move(info));
    }
    return drivers;
}

std::vector<WaveFormat> EnumFormats(UINT driverId)
{
    std::vector<WaveFormat> formats;
    for (const auto& row : kCodecs) {
        if (row.driver != driverId || !Available(row))
            continue;
        // The PCM pair goes in only once a usable codec is found, so an unknown or unserved driver
        // gives an empty list rather than bare PCM.
        if (formats.empty()) {
            formats.push_back(Pcm8Bit());
            formats.push_back(WaveFormat::telephonePcm());
        }
        formats.push_back(CodecFormat(row));
    }
    return formats;
}

std::size_t MaxFormatSize(UINT driverId)
{
    std::size_t size = WaveFormat::kHeaderSize;
    for (const auto& f : EnumFormats(driverId))
        size = std::max(size, f.byteSize());
    return size;
}

UINT FindDriver(std::uint16_t formatTag)
{
    // Every listed driver also lists PCM, so asking for the PCM tag returns whichever driver comes
    // first.
    for (const auto& d : EnumDrivers()) {
        for (const auto& f : EnumFormats(d.id))
            if (f.wFormatTag == formatTag)
                return d.id;
    }
    return 0;
}

bool GetFormat(UINT driverId, std::uint16_t formatTag, WaveFormat* out)
{
    // The 8-bit format precedes the 16-bit one in the list, so the PCM tag yields 8-bit PCM. When
    // nothing matches, out is left untouched.
    for (const auto& f : EnumFormats(driverId)) {
        if (f.wFormatTag == formatTag) {
            *out = f;
            return true;
        }
    }
    return false;
}

MMRESULT FormatSuggest(const WaveFormat& source, std::uint16_t tag, WaveFormat* out)
{
    if (!IsTelephonePcm(source))
        return ACMERR_NOTPOSSIBLE;
    if (tag == WAVE_FORMAT_PCM) {
        *out = source;
        // PCM has no extra bytes, so any that came with the source are dropped from the copy.
        out->extra.clear();
        return MMSYSERR_NOERROR;
    }
    const CodecRow* row = RowForTag(tag);
    // Only the decoder is checked, so success does not promise that Open can encode to this
    // format; TrueSpeech has no encoder.
    if (!row || !Available(*row))
        return ACMERR_NOTPOSSIBLE;
    *out = CodecFormat(*row);
    return MMSYSERR_NOERROR;
}

// ---------------------------------------------------------------------------------------------

struct Stream::Impl {
    WaveFormat source, dest;
    bool encoding = false;
    const CodecRow* row = nullptr;
    std::uint32_t samplesPerBlock = 0;
    std::uint32_t blockBytes = 0;   // codec bytes per block
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t> pending;   // input kept for the next call
    bool failed = false;

    // The libavcodec free functions accept null pointers, so this also cleans up an Impl that Open
    // abandons halfway. Freeing the context releases its extradata too.
    ~Impl()
    {
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // Appends one decoded frame to out as 16-bit samples. Reading only data[0] is enough because
    // streams are mono, where packed and planar layouts are the same.
    static void AppendSamples(const AVFrame* f, AVSampleFormat fmt, std::vector<std::uint8_t>& out)
    {
        const int n = f->nb_samples;
        const std::size_t at = out.size();
        out.resize(at + std::size_t(n) * 2);
        // Taken after the resize, which may move the buffer.
        auto* dst = reinterpret_cast<std::int16_t*>(out.data() + at);
        switch (fmt) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            std::memcpy(dst, f->data[0], std::size_t(n) * 2);
            break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: {
            const float* src = reinterpret_cast<const float*>(f->data[0]);
            for (int i = 0; i < n; ++i)
                dst[i] = std::int16_t(std::clamp(src[i], -1.0f, 1.0f) * 32767.0f);
            break;
        }
        default:
            // An unexpected sample format becomes silence of the same length, so the timing of
            // what follows is kept.
            std::memset(dst, 0, std::size_t(n) * 2);
            break;
        }
    }

    // Takes what the codec has ready, one `receive` and `take` at a time, until it wants more
    // input; false on a codec error.
    template <typename Receive, typename Take>
    static bool Drain(Receive receive, Take take)
    {
        for (;;) {
            const int r = receive();
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            take();
        }
    }

    bool DrainPackets(std::vector<std::uint8_t>& out)
    {
        return Drain([&] { return avcodec_receive_packet(ctx, packet); },
                     [&] {
                         out.insert(out.end(), packet->data, packet->data + packet->size);
                         av_packet_unref(packet);
                     });
    }

    bool DrainFrames(std::vector<std::uint8_t>& out)
    {
        return Drain([&] { return avcodec_receive_frame(ctx, frame); },
                     [&] {
                         AppendSamples(frame, ctx->sample_fmt, out);
                         av_frame_unref(frame);
                     });
    }

    bool Encode(const std::uint8_t* pcm, std::uint32_t samples, std::vector<std::uint8_t>& out)
    {
        // The frame is reused, and av_frame_unref resets its fields, so all of them have to be set
        // again before each buffer allocation.
        frame->nb_samples = int(samples);
        frame->format = ctx->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        frame->sample_rate = 8000;
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        std::memcpy(frame->data[0], pcm, std::size_t(samples) * 2);
        const int r = avcodec_send_frame(ctx, frame);
        // The encoder holds its own reference to the data if it needs it, so ours can be released
        // whether or not the send succeeded.
        av_frame_unref(frame);
        return r >= 0 && DrainPackets(out);
    }

    bool Decode(const std::uint8_t* data, std::uint32_t bytes, std::vector<std::uint8_t>& out)
    {
        // Copying into a fresh packet provides the zeroed padding that libavcodec requires after
        // the data, which the caller's buffer may lack.
        if (av_new_packet(packet, int(bytes)) < 0)
            return false;
        std::memcpy(packet->data, data, bytes);
        const int r = avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        // A damaged block is skipped like a lost one; only a broken decoder ends the stream.
        if (r < 0 && r != AVERROR_INVALIDDATA)
            return false;
        return DrainFrames(out);
    }
};

Stream::Stream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Stream::~Stream() = default;

bool Stream::encoding() const { return m_impl->encoding; }
const WaveFormat& Stream::source() const { return m_impl->source; }
const WaveFormat& Stream::dest() const { return m_impl->dest; }

MMRESULT Stream::Open(const WaveFormat& source, const WaveFormat& dest, std::unique_ptr<Stream>* out)
{
    auto impl = std::make_unique<Impl>();
    impl->source = source;
    impl->dest = dest;
    const WaveFormat* codecSide = nullptr;
    if (IsTelephonePcm(source) && !dest.isPcm()) {
        impl->encoding = true;
        codecSide = &dest;
    } else if (!source.isPcm() && IsTelephonePcm(dest)) {
        codecSide = &source;
    } else {
        return ACMERR_NOTPOSSIBLE;
    }
    const CodecRow* row = RowForTag(codecSide->wFormatTag);
    if (!row || codecSide->nChannels != 1 || codecSide->nSamplesPerSec != 8000 || codecSide->nBlockAlign == 0)
        return ACMERR_NOTPOSSIBLE;
    impl->row = row;
    impl->samplesPerBlock = SamplesPerBlock(*codecSide);
    impl->blockBytes = codecSide->nBlockAlign;
    if (impl->samplesPerBlock == 0)
        return ACMERR_NOTPOSSIBLE;

    const AVCodec* codec = impl->encoding ? (row->encoder ? avcodec_find_encoder_by_name(row->encoder) : nullptr)
                                          : avcodec_find_decoder_by_name(row->decoder);
    if (!codec)
        return MMSYSERR_NODRIVER;
    // Fixed frame sizes for the encoders: GSM 65 bytes, G.723.1 24 bytes.
    if (impl->encoding && ((row->tag == WAVE_FORMAT_GSM610 && codecSide->nBlockAlign != 65) || (row->tag == WAVE_FORMAT_G723_1 && codecSide->nBlockAlign != 24)))
        return ACMERR_NOTPOSSIBLE;

    impl->ctx = avcodec_alloc_context3(codec);
    impl->frame = av_frame_alloc();
    impl->packet = av_packet_alloc();
    if (!impl->ctx || !impl->frame || !impl->packet)
        return MMSYSERR_NOMEM;
    AVCodecContext* ctx = impl->ctx;
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    AVDictionary* options = nullptr;
    if (impl->encoding) {
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        if (codec->sample_fmts) {
            ctx->sample_fmt = codec->sample_fmts[0];
            for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
                if (*f == AV_SAMPLE_FMT_S16)
                    ctx->sample_fmt = *f;
            if (ctx->sample_fmt != AV_SAMPLE_FMT_S16 && ctx->sample_fmt != AV_SAMPLE_FMT_S16P)
                return ACMERR_NOTPOSSIBLE;
        }
        if (row->tag == WAVE_FORMAT_G723_1)
            ctx->bit_rate = 6300;
        if (row->tag == WAVE_FORMAT_ADPCM || row->tag == WAVE_FORMAT_IMA_ADPCM)
            av_dict_set_int(&options, "block_size", codecSide->nBlockAlign, 0);
    } else {
        ctx->block_align = codecSide->nBlockAlign;
        ctx->bits_per_coded_sample = codecSide->wBitsPerSample;
        if (!codecSide->extra.empty()) {
            ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(codecSide->extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!ctx->extradata)
                return MMSYSERR_NOMEM;
            std::memcpy(ctx->extradata, codecSide->extra.data(), codecSide->extra.size());
            ctx->extradata_size = int(codecSide->extra.size());
        }
    }
    const int opened = avcodec_open2(ctx, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return ACMERR_NOTPOSSIBLE;
    if (impl->encoding && ctx->frame_size > 0 && std::uint32_t(ctx->frame_size) != impl->samplesPerBlock)
        return ACMERR_NOTPOSSIBLE;
    out->reset(new Stream(std::move(impl)));
    return MMSYSERR_NOERROR;
}

DWORD Stream::Size(DWORD bytes, SizeQuery query) const
{
    const Impl& s = *m_impl;
    const std::uint64_t pcmPerBlock = std::uint64_t(s.samplesPerBlock) * 2;
    // The PCM side is the source when encoding and the destination when decoding, so one
    // comparison covers all four cases. For GSM, 1600 PCM bytes hold two whole blocks of 640 and
    // give 130; going the other way, 130 bytes give 1280.
    const bool pcmSide = (query == SizeQuery::SourceToDest) == s.encoding;   // `bytes` are PCM
    if (pcmSide)
        return DWORD(bytes / pcmPerBlock * s.blockBytes);
    return DWORD(std::uint64_t(bytes / s.blockBytes) * pcmPerBlock);
}

bool Stream::Convert(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& out)
{
    Impl& s = *m_impl;
    if (s.failed)
        return false;
    s.pending.insert(s.pending.end(), in, in + n);
    // Input bytes in one block: for GSM 640 when encoding, 65 when decoding. A 100-byte piece to
    // decode converts 65 and keeps 35 for the next call.
    const std::size_t unit = s.encoding ? std::size_t(s.samplesPerBlock) * 2 : s.blockBytes;
    // A-law and mu-law have no frames: convert everything at once.
    const std::size_t step = (s.row->blockAlign == 1) ? (s.pending.size() / unit) * unit : unit;
    std::size_t used = 0;
    // The step is 0 when a frameless format has less than one unit pending; without the first test
    // the loop would never end.
    while (step > 0 && s.pending.size() - used >= step) {
        const std::uint8_t* p = s.pending.data() + used;
        const bool ok = s.encoding ? s.Encode(p, std::uint32_t(step / 2), out) : s.Decode(p, std::uint32_t(step), out);
        if (!ok) {
            // Blocks converted earlier in this call remain in out, so a false result does not mean
            // nothing was appended.
            s.failed = true;
            s.pending.clear();
            return false;
        }
        used += step;
    }
    // Removing the used bytes once after the loop avoids shifting the buffer for every block.
    s.pending.erase(s.pending.begin(), s.pending.begin() + std::ptrdiff_t(used));
    return true;
}

// Only the buffered input goes. The codec context is left as it is, and a failed stream stays
// failed.
void Stream::Reset() { m_impl->pending.clear(); }

}   // namespace vl::acm
