/*
 * Decodes a local media file with FFmpeg into RGB pictures and 16-bit sound, one block per call.
 * open picks a video and an audio stream and prepares a decoder for each; next then reads packets,
 * feeds the decoders and converts the first frame that comes out into picture or sound. Both
 * buffers are reused, so a block must be consumed before the following call to next. close returns
 * the object to its empty state and is used by open, by its failure paths and by the destructor.
 */
#include "platform/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Stays -1 when the stream has no decoder, so no packet's stream index can match it.
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool inputEnded = false;
    // True until open finds a stream: a stream that is absent counts as finished, so next can end
    // on the other one alone.
    bool videoEnded = true;
    bool audioEnded = true;
};

VideoDecoder::VideoDecoder() : s(new State()) {}

VideoDecoder::~VideoDecoder() {
    close();
    delete s;
}

static AVCodecContext* openCodec(AVFormatContext* format, int stream) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    // The context is freed here on failure, so the caller gets either an opened decoder or null.
    if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    // Tells the decoder the unit of the packets' timestamps.
    ctx->pkt_timebase = format->streams[stream]->time_base;
    return ctx;
}

bool VideoDecoder::open(const char* path) {
    close();
    if (!path)
        return false;
    // Local files only: no network protocol and no protocol nested in a
    // file (a playlist naming a URL) may be opened on a script's behalf.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int opened = avformat_open_input(&s->format, path, nullptr, &options);
    av_dict_free(&options);
    // Nothing to close: a failed avformat_open_input frees the context and leaves the pointer
    // null.
    if (opened < 0)
        return false;
    if (avformat_find_stream_info(s->format, nullptr) < 0) {
        close();
        return false;
    }
    int v = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Video without a usable decoder is passed over, and the file can still open for its sound.
    if (v >= 0 && (s->video = openCodec(s->format, v))) {
        s->videoStream = v;
        width = s->video->width;
        height = s->video->height;
        if (width <= 0 || height <= 0) {
            close();
            return false;
        }
        // Sized once for the whole file, 640 x 480 taking 921600 bytes. next writes into it
        // without checking, which is why it skips frames of another size.
        picture.assign((size_t)width * height * 3, 0);
    }
    // Naming the video stream makes FFmpeg prefer the sound that belongs to it.
    int a = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, v, nullptr, 0);
    if (a >= 0 && (s->audio = openCodec(s->format, a))) {
        s->audioStream = a;
        sampleRate = s->audio->sample_rate;
        // Mono stays mono and everything else becomes stereo, so six channels are mixed down to
        // two. The sample rate is kept.
        channels = s->audio->ch_layout.nb_channels >= 2 ? 2 : 1;
        AVChannelLayout out;
        av_channel_layout_default(&out, channels);
        if (sampleRate <= 0 ||
            swr_alloc_set_opts2(&s->resampler, &out, AV_SAMPLE_FMT_S16, sampleRate, &s->audio->ch_layout,
                                s->audio->sample_fmt, sampleRate, 0, nullptr) < 0 ||
            swr_init(s->resampler) < 0) {
            // Sound that cannot be converted is treated as absent: hasAudio turns false and the
            // video can still play.
            avcodec_free_context(&s->audio);
            swr_free(&s->resampler);
            s->audioStream = -1;
            sampleRate = channels = 0;
        }
    }
    if (!s->video && !s->audio) {
        close();
        return false;
    }
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    s->inputEnded = false;
    s->videoEnded = !s->video;
    s->audioEnded = !s->audio;
    return true;
}

// Each of these calls accepts null, so a half-opened file can be closed and closing twice does no
// harm. The fresh State clears the pointers and stream numbers together.
void VideoDecoder::close() {
    sws_freeContext(s->scaler);
    swr_free(&s->resampler);
    avcodec_free_context(&s->video);
    avcodec_free_context(&s->audio);
    avformat_close_input(&s->format);
    av_packet_free(&s->packet);
    av_frame_free(&s->frame);
    *s = State();
    width = height = sampleRate = channels = 0;
    picture.clear();
    sound.clear();
}

bool VideoDecoder::isOpen() const {
    return s->format != nullptr;
}
bool VideoDecoder::hasVideo() const {
    return s->video != nullptr;
}
bool VideoDecoder::hasAudio() const {
    return s->audio != nullptr;
}

double VideoDecoder::getDuration() const {
    if (!s->format || s->format->duration == AV_NOPTS_VALUE)
        return 0.0;
    return s->format->duration / (double)AV_TIME_BASE;
}

// Seconds from the start of the file (containers may start late, as ASF does).
static double frameTime(const AVFrame* f, const AVFormatContext* format, AVRational base) {
    int64_t t = f->best_effort_timestamp;
    if (t == AV_NOPTS_VALUE)
        t = f->pts;
    if (t == AV_NOPTS_VALUE)
        return 0.0;
    // The timestamp is in the stream's unit, start_time in microseconds. A timestamp of 180000 at
    // 1/90000 is 2.0 s; a start of 500000 is 0.5 s, giving 1.5.
    double start = format->start_time == AV_NOPTS_VALUE ? 0.0 : format->start_time / (double)AV_TIME_BASE;
    return t * av_q2d(base) - start;
}

VideoDecoder::Kind VideoDecoder::next(double* time) {
    if (!s->format)
        return END;
    for (;;) {
        // Drain what the decoders hold before reading on.
        if (s->video && !s->videoEnded) {
            // EAGAIN means that the decoder wants more input and falls through to the sound and
            // then to reading. Other errors, apart from the end of the stream, end the decoding.
            int r = avcodec_receive_frame(s->video, s->frame);
            if (r == 0) {
                AVFrame* f = s->frame;
                if (f->width != width || f->height != height) {
                    av_frame_unref(f);
                    continue; // a size change mid-stream is not followed
                }
                // The cached scaler is reused while size and pixel format stay the same, and
                // rebuilt when the format changes.
                s->scaler =
                    sws_getCachedContext(s->scaler, f->width, f->height, (AVPixelFormat)f->format, width,
                                         height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!s->scaler)
                    return END;
                uint8_t* dst[4] = {picture.data(), nullptr, nullptr, nullptr};
                // One packed plane with no padding between rows: 640 pixels take 1920 bytes.
                int stride[4] = {width * 3, 0, 0, 0};
                sws_scale(s->scaler, f->data, f->linesize, 0, f->height, dst, stride);
                if (time)
                    *time = frameTime(f, s->format, s->format->streams[s->videoStream]->time_base);
                av_frame_unref(f);
                return VIDEO;
            }
            if (r == AVERROR_EOF)
                s->videoEnded = true;
            else if (r != AVERROR(EAGAIN))
                return END;
        }
        if (s->audio && !s->audioEnded) {
            int r = avcodec_receive_frame(s->audio, s->frame);
            if (r == 0) {
                AVFrame* f = s->frame;
                // An upper bound that counts samples the resampler still holds. The buffer is cut
                // to the real number afterwards: 1024 stereo frames leave 2048 values, from which
                // getSoundFrames gives 1024.
                int maxOut = swr_get_out_samples(s->resampler, f->nb_samples);
                sound.resize((size_t)(maxOut > 0 ? maxOut : 0) * channels);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound.data())};
                int got =
                    swr_convert(s->resampler, out, maxOut, (const uint8_t**)f->extended_data, f->nb_samples);
                sound.resize((size_t)(got > 0 ? got : 0) * channels);
                if (time)
                    *time = frameTime(f, s->format, s->format->streams[s->audioStream]->time_base);
                av_frame_unref(f);
                if (got > 0)
                    return AUDIO;
                // The resampler kept everything for later, so there is no block to hand out yet.
                continue;
            }
            if (r == AVERROR_EOF)
                s->audioEnded = true;
            else if (r != AVERROR(EAGAIN))
                return END;
        }
        if (s->videoEnded && s->audioEnded)
            return END;
        if (s->inputEnded) {
            // Both decoders were flushed; what is left comes out above.
            if (s->video && !s->videoEnded && avcodec_send_packet(s->video, nullptr) < 0)
                s->videoEnded = true;
            if (s->audio && !s->audioEnded && avcodec_send_packet(s->audio, nullptr) < 0)
                s->audioEnded = true;
            continue;
        }
        int r = av_read_frame(s->format, s->packet);
        if (r < 0) {
            // A null packet starts the flush: the decoders give out the frames they were holding
            // back and then report the end.
            s->inputEnded = true;
            if (s->video)
                avcodec_send_packet(s->video, nullptr);
            if (s->audio)
                avcodec_send_packet(s->audio, nullptr);
            continue;
        }
        // Both decoders were emptied above, so they have room for this packet. Packets of other
        // streams are dropped.
        if (s->packet->stream_index == s->videoStream)
            avcodec_send_packet(s->video, s->packet);
        else if (s->packet->stream_index == s->audioStream)
            avcodec_send_packet(s->audio, s->packet);
        av_packet_unref(s->packet);
    }
}

bool VideoDecoder::rewind() {
    if (!s->format)
        return false;
    // The position is in microseconds because the stream is -1. If the plain seek fails, the
    // second one accepts any position up to 0.
    if (av_seek_frame(s->format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(s->format, -1, INT64_MIN, 0, 0, 0) < 0)
        return false;
    // A decoder that has been flushed to its end takes no more packets until this reset, which
    // also drops frames from the old position.
    if (s->video)
        avcodec_flush_buffers(s->video);
    if (s->audio)
        avcodec_flush_buffers(s->audio);
    // Initialising again discards samples buffered before the jump.
    if (s->resampler)
        swr_init(s->resampler);
    s->inputEnded = false;
    s->videoEnded = !s->video;
    s->audioEnded = !s->audio;
    return true;
}

} // namespace platform
