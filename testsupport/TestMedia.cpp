/*
 * Encodes grey pictures and a sine tone into a media file with the FFmpeg libraries.
 * writeTestMedia sets up an encoder for each stream asked for, writes the header, then lets the
 * stream that is behind make its next frame. Writer::encode passes each frame to the codec and
 * moves finished packets into the container. Streams must exist before the header, and both
 * encoders must be drained before the trailer. A failure travels up as false, with its reason in
 * Writer::error.
 */
#include "TestMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    int64_t next = 0; // in the codec's time base
    int64_t end = 0;
    bool done = false;
    // The stream belongs to the container and is not freed here. Both calls accept null, so an
    // encoder never opened is fine.
    ~Encoder() {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

struct Writer {
    AVFormatContext* out = nullptr;
    std::string error;
    // pb lives inside the context, so the file is closed first.
    ~Writer() {
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
    bool fail(const std::string& why) {
        error = why;
        return false;
    }

    // Only allocates: the caller fills in the settings through c before start(), while e keeps
    // ownership.
    bool open(Encoder& e, const char* name, AVCodecContext*& c) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            return fail(std::string("no encoder ") + name);
        c = e.codec = avcodec_alloc_context3(codec);
        e.frame = av_frame_alloc();
        // Such containers hold the codec's headers in their own, so the encoder must know before
        // it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    bool start(Encoder& e) {
        if (avcodec_open2(e.codec, e.codec->codec, nullptr) < 0)
            return fail(std::string("cannot open the encoder ") + e.codec->codec->name);
        e.stream = avformat_new_stream(out, nullptr);
        // Copied after opening, since the encoder fills in some parameters only then.
        if (!e.stream || avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0)
            return fail("cannot add a stream");
        e.stream->time_base = e.codec->time_base;
        return true;
    }

    // Sends a frame (null: the end) and writes what the encoder gives back.
    bool encode(Encoder& e, AVFrame* frame) {
        if (avcodec_send_frame(e.codec, frame) < 0)
            return fail("the encoder refused a frame");
        AVPacket* packet = av_packet_alloc();
        int r;
        while ((r = avcodec_receive_packet(e.codec, packet)) == 0) {
            // Writing the header may change the stream's time base: time 25 in 1/25 s becomes 1000
            // in 1/1000 s.
            av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
            packet->stream_index = e.stream->index;
            // This call takes over the packet's data and leaves it blank for the next round.
            if (av_interleaved_write_frame(out, packet) < 0) {
                av_packet_free(&packet);
                return fail("cannot write a packet");
            }
        }
        av_packet_free(&packet);
        // EAGAIN means the encoder wants another frame, EOF that it is drained; both are success.
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF || fail("the encoder failed");
    }
};

bool picture(Writer& w, Encoder& e, const TestPictures& p) {
    AVFrame* f = e.frame;
    // The encoder may still hold the previous buffer; this gives the frame its own copy then.
    if (av_frame_make_writable(f) < 0)
        return w.fail("no picture buffer");
    // With greyStep 10, picture 3 is 30 and picture 26 is capped at 255.
    const int grey = std::min(255, int(e.next) * p.greyStep);
    for (int y = 0; y < p.height; ++y)
        std::memset(f->data[0] + y * f->linesize[0], grey, size_t(p.width));
    // 128 is neutral colour. The colour planes have half the size, rounded up: 5 pixels need 3
    // bytes.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (p.height + 1) / 2; ++y)
            std::memset(f->data[plane] + y * f->linesize[plane], 128, size_t((p.width + 1) / 2));
    f->pts = e.next++;
    return w.encode(e, f);
}

bool sound(Writer& w, Encoder& e, const TestTone& t) {
    AVFrame* f = e.frame;
    if (av_frame_make_writable(f) < 0)
        return w.fail("no sound buffer");
    // The last frame may be short: at 44032 of 44100 samples, 68 remain.
    const int frames = int(std::min<int64_t>(f->nb_samples, e.end - e.next));
    const bool planar = av_sample_fmt_is_planar(e.codec->sample_fmt);
    for (int i = 0; i < frames; ++i) {
        // The phase counts from the stream's start, so frames join without a jump; the peak is one
        // eighth of full scale.
        const double v = std::sin(2 * M_PI * t.frequency * double(e.next + i) / t.sampleRate) / 8;
        for (int ch = 0; ch < t.channels; ++ch) {
            // S16 interleaves the channels (stereo sample 3, channel 1 is at index 7); FLTP has a
            // plane for each.
            if (e.codec->sample_fmt == AV_SAMPLE_FMT_S16)
                reinterpret_cast<int16_t*>(f->data[0])[i * t.channels + ch] = int16_t(std::lround(v * 32767));
            else if (e.codec->sample_fmt == AV_SAMPLE_FMT_FLTP)
                reinterpret_cast<float*>(f->data[planar ? ch : 0])[i] = float(v);
            else
                return w.fail("an encoder of an unknown sample format");
        }
    }
    f->nb_samples = frames;
    f->pts = e.next;
    e.next += frames;
    return w.encode(e, f);
}

} // namespace

bool writeTestMedia(const std::string& path, const TestPictures* pictures, const TestTone* tone,
                    std::string* error) {
    // Declared before the encoders and so destroyed after them.
    Writer w;
    Encoder video, audio;
    auto result = [&](bool ok) {
        if (!ok && error)
            *error = w.error;
        return ok;
    };
    if (avformat_alloc_output_context2(&w.out, nullptr, nullptr, path.c_str()) < 0 || !w.out)
        return result(w.fail("no container for " + path));
    AVCodecContext* c = nullptr;
    if (pictures) {
        if (!w.open(video, pictures->codec, c))
            return result(false);
        c->width = pictures->width;
        c->height = pictures->height;
        // One unit is one picture, so next serves directly as the timestamp.
        c->time_base = AVRational{1, pictures->rate};
        c->framerate = AVRational{pictures->rate, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = 12;
        // A fixed fine quantiser, so the greys come back close.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
        if (!w.start(video))
            return result(false);
        // av_frame_get_buffer sizes the buffer from these fields.
        video.frame->format = c->pix_fmt;
        video.frame->width = c->width;
        video.frame->height = c->height;
        video.frame->quality = c->global_quality;
        if (av_frame_get_buffer(video.frame, 0) < 0)
            return result(w.fail("no picture buffer"));
        video.end = pictures->count;
    }
    if (tone) {
        if (!w.open(audio, tone->codec, c))
            return result(false);
        const AVCodec* codec = c->codec;
        // sound() can fill only S16 and FLTP; another first choice fails there.
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c->sample_rate = tone->sampleRate;
        av_channel_layout_default(&c->ch_layout, tone->channels);
        if (codec->id == AV_CODEC_ID_VORBIS) {
            // Vorbis by quality: a bit rate need not suit every rate and channel count.
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = 3 * FF_QP2LAMBDA;
        } else {
            c->bit_rate = 128000;
        }
        c->time_base = AVRational{1, tone->sampleRate};
        if (!w.start(audio))
            return result(false);
        audio.frame->format = c->sample_fmt;
        audio.frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&audio.frame->ch_layout, &c->ch_layout);
        // A frame size of 0 means the encoder takes any length. It is known only after start().
        audio.frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
        if (av_frame_get_buffer(audio.frame, 0) < 0)
            return result(w.fail("no sound buffer"));
        // In samples: 2 s at 48000 is 96000, but 30 pictures at 25 a second cut it to 57600.
        audio.end = std::llround(tone->seconds * tone->sampleRate);
        // With pictures, the sound lasts as long as they do.
        if (pictures)
            audio.end = std::min(audio.end, int64_t(pictures->count) * tone->sampleRate / pictures->rate);
    }
    // The file is created only now, so a failed setup leaves none behind.
    if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return result(w.fail("cannot write " + path));
    if (avformat_write_header(w.out, nullptr) < 0)
        return result(w.fail("cannot write the header of " + path));
    // A stream not asked for counts as done, which also keeps its null codec out of the time
    // comparison.
    video.done = !pictures;
    audio.done = !tone;
    while (!video.done || !audio.done) {
        // Interleaved by time: the stream that is behind goes next.
        const bool pictureNext =
            !video.done && (audio.done || av_compare_ts(video.next, video.codec->time_base, audio.next,
                                                        audio.codec->time_base) <= 0);
        // A tie goes to the picture: picture 1 at 25 a second precedes sample 1920 at 48000.
        Encoder& e = pictureNext ? video : audio;
        if (e.next >= e.end) {
            // The null frame makes the encoder give up the packets it held back.
            if (!w.encode(e, nullptr))
                return result(false);
            e.done = true;
            continue;
        }
        if (!(pictureNext ? picture(w, e, *pictures) : sound(w, e, *tone)))
            return result(false);
    }
    if (av_write_trailer(w.out) < 0)
        return result(w.fail("cannot finish " + path));
    return result(true);
}
