// The parallel compressor: a task list, a pool of workers, in-order assembly.
#include "tool/compress.h"

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "format/checksum.h"
#include "format/records.h"
#include "tool/errors.h"
#include "tool/file_util.h"

namespace {

// Shared by the dictionary limit in deflateBlock and the smallest block size compressAll accepts,
// both tied to the 32 KiB reach of deflate.
constexpr size_t WINDOW = 32768;

enum TaskKind { TASK_CHECKSUM, TASK_ZLIB_BLOCK, TASK_BZIP2 };
struct Task { size_t source; TaskKind kind; size_t block; };

// Working state of one source, shared by its tasks without a lock: each task writes its own field
// or its own slot of blocks and adlers, which are sized before any thread starts. compressAll
// reads the results only after joining the pool.
struct SourceState {
    uint64_t size = 0;
    FileStamp stamp;             // as the build first saw the file
    std::once_flag loadOnce;
    Bytes loaded;
    int loadResult = READ_OK;
    // Tasks of this source still to finish; the one that brings it to zero frees the loaded bytes.
    std::atomic<int> remaining{0};
    std::vector<Bytes> blocks;
    std::vector<uint32_t> adlers;
    uint32_t checksum = 0;
    Bytes whole;                 // bzip2 stream
};

// Zlib header for a 32 KiB window, with the level hint zlib itself writes.
void zlibHeader(Bytes& out, int level) {
    uint8_t cmf = 0x78;
    unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned flg = flevel << 6;
    // Makes the two header bytes, read as a big-endian number, a multiple of 31. Level 9: flg
    // starts at 192, 30720 + 192 leaves 5, so 26 is added and flg becomes 218 (0xDA). The addend
    // is at most 31, so it stays in the low five bits, below flevel.
    flg += 31 - (cmf * 256u + flg) % 31;
    out.push_back(cmf);
    out.push_back(uint8_t(flg));
}

// Raw deflate of data[start, start + length), primed with up to 32 KiB before it.
Bytes deflateBlock(const uint8_t* data, size_t start, size_t length, bool last, int level) {
    z_stream s{};
    // Negative window bits select raw deflate with no header or trailer, which lets the blocks be
    // joined end to end.
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ToolError(EXIT_INTERNAL, "zlib: deflateInit2 failed");
    // The dictionary has to be set before the first deflate call. The first block has nothing
    // before it.
    if (start > 0) {
        size_t dict = start < WINDOW ? start : WINDOW;
        deflateSetDictionary(&s, data + start - dict, uInt(dict));
    }
    Bytes out(deflateBound(&s, uLong(length)) + 64);
    s.next_in = const_cast<Bytef*>(data + start);
    s.avail_in = uInt(length);
    int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t produced = 0;
    for (;;) {
        if (produced == out.size()) out.resize(out.size() * 2);
        // Set again on every pass, because the resize above may have moved the buffer.
        s.next_out = out.data() + produced;
        s.avail_out = uInt(out.size() - produced);
        int rc = deflate(&s, flush);
        produced = out.size() - s.avail_out;
        if (rc == Z_STREAM_ERROR) {
            deflateEnd(&s);
            throw ToolError(EXIT_INTERNAL, "zlib: deflate failed");
        }
        // The last block is complete only at Z_STREAM_END. For the others, input used up is not
        // enough: a full output buffer may mean flushed bytes are still pending, so the loop goes
        // on until room is left over.
        if (last ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
    }
    deflateEnd(&s);
    out.resize(produced);
    return out;
}

size_t blockCount(uint64_t size, size_t blockSize) {
    // Rounds up: 2500000 bytes in blocks of 1048576 give 3, the last holding 402848. An empty
    // source still gets one block, since its stream needs a final deflate block.
    return size == 0 ? 1 : size_t((size + blockSize - 1) / blockSize);
}

void drawProgress(uint64_t done, uint64_t total) {
    const int width = 40;
    // A total of zero draws a full bar instead of dividing by zero.
    int filled = total ? int(done * width / total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    std::fprintf(stderr, "\rcompressing [%s] %3d%%  %.1f / %.1f MiB", bar, total ? int(done * 100 / total) : 100,
                 double(done) / 1048576.0, double(total) / 1048576.0);
    std::fflush(stderr);
}

}  // namespace

// Runs in three stages: sizes are checked and tasks listed, workers take tasks in any order and
// store results by source and block index, then the calling thread assembles the pieces in source
// order. The order in which tasks finish therefore never reaches the output.
std::vector<CompressedData> compressAll(const std::vector<DataSource>& sources, const CompressOptions& options) {
    // Also keeps a block size of 0 from reaching the division in blockCount.
    size_t blockSize = options.blockSize < WINDOW ? WINDOW : options.blockSize;
    // Sized once and never grown: the once_flag and atomic inside cannot be moved, and workers
    // hold references to the elements.
    std::vector<SourceState> states(sources.size());
    std::vector<Task> tasks;
    uint64_t totalBytes = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const DataSource& src = sources[i];
        SourceState& st = states[i];
        if (src.path.empty()) {
            st.size = src.bytes.size();
        } else if (fileStamp(src.path, st.stamp)) {
            st.size = st.stamp.size;
        } else {
            throw ToolError(EXIT_INPUT, src.path + ": cannot read");
        }
        // fileSize in the result is 32 bits wide, so 4294967295 is the largest size that fits.
        if (st.size > 0xFFFFFFFFull) throw ToolError(EXIT_LIMIT, src.path + ": files of 4 GB or more cannot be packaged");
        totalBytes += st.size;
        tasks.push_back(Task{i, TASK_CHECKSUM, 0});
        if (src.method == STREAM_ZLIB) {
            size_t n = blockCount(st.size, blockSize);
            st.blocks.resize(n);
            st.adlers.resize(n);
            for (size_t b = 0; b < n; ++b) tasks.push_back(Task{i, TASK_ZLIB_BLOCK, b});
            // The n blocks plus the checksum task.
            st.remaining = int(n + 1);
        } else {
            tasks.push_back(Task{i, TASK_BZIP2, 0});
            st.remaining = 2;
        }
    }

    std::atomic<size_t> next{0}, finished{0};
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::string firstError;
    int firstCode = 0;

    auto dataOf = [&](size_t i) -> const Bytes& {
        const DataSource& src = sources[i];
        if (src.path.empty()) return src.bytes;
        SourceState& st = states[i];
        // Whichever task of the source comes first reads the file; others arriving meanwhile wait
        // here, then share the bytes. The outcome is kept in loadResult so that each of them
        // throws on failure, not just the reader.
        std::call_once(st.loadOnce, [&] { st.loadResult = readStableFile(src.path, st.loaded, &st.stamp); });
        if (st.loadResult == READ_CHANGED) throw ToolError(EXIT_INPUT, changedWhileReading(src.path));
        if (st.loadResult != READ_OK) throw ToolError(EXIT_INPUT, src.path + ": cannot read");
        return st.loaded;
    };

    auto work = [&] {
        for (;;) {
            // The atomic increment hands each index to exactly one worker. After a failure,
            // workers finish the task in hand and stop at the next check.
            size_t k = next.fetch_add(1);
            if (k >= tasks.size() || failed) break;
            const Task& t = tasks[k];
            SourceState& st = states[t.source];
            try {
                const Bytes& data = dataOf(t.source);
                if (t.kind == TASK_CHECKSUM) {
                    st.checksum = updateChecksum(0, data.data(), data.size());
                } else if (t.kind == TASK_ZLIB_BLOCK) {
                    size_t start = t.block * blockSize;
                    size_t length = std::min<uint64_t>(blockSize, data.size() - start);
                    bool last = t.block + 1 == st.blocks.size();
                    st.blocks[t.block] = deflateBlock(data.data(), start, length, last, sources[t.source].level);
                    // Each block starts from Adler-32's initial value, as adler32_combine expects
                    // of the parts it joins.
                    st.adlers[t.block] = uint32_t(adler32(adler32(0, nullptr, 0), data.data() + start, uInt(length)));
                    // Progress counts compression only; the checksum pass covers the same bytes
                    // and would count them twice.
                    bytesDone += length;
                } else {
                    st.whole = compressStream(STREAM_BZIP2, data, sources[t.source].level);
                    bytesDone += data.size();
                }
                // The atomic decrement lets just one task see zero, when no other still reads the
                // data. Swapping with an empty temporary gives the memory back, where clear()
                // would keep the capacity. In-memory sources belong to the caller and are left
                // alone.
                if (--st.remaining == 0 && !sources[t.source].path.empty()) Bytes().swap(st.loaded);
            } catch (const ToolError& e) {
                std::lock_guard<std::mutex> lock(mutex);
                // exchange lets only the first failure record its text and code. Nothing may
                // escape the worker, as an exception leaving a thread's function ends the process.
                if (!failed.exchange(true)) { firstError = e.what(); firstCode = e.code; }
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failed.exchange(true)) { firstError = e.what(); firstCode = EXIT_INTERNAL; }
            }
            ++finished;
            wake.notify_one();
        }
    };

    unsigned threads = options.threads ? options.threads : 1;
    // No more threads than tasks; with no sources, one worker starts and exits at once.
    if (threads > tasks.size()) threads = unsigned(tasks.size() ? tasks.size() : 1);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (finished < tasks.size() && !failed) {
            // The timeout redraws the bar during long tasks and bounds the delay if a notification
            // arrives just before the wait begins.
            wake.wait_for(lock, std::chrono::milliseconds(100));
            if (options.progress) drawProgress(bytesDone, totalBytes);
        }
    }
    // Must come before firstError or any state is read, and before the locals the workers refer to
    // go away.
    for (std::thread& t : pool) t.join();
    if (options.progress) {
        // The loop can end before it has drawn the final count.
        if (!failed) drawProgress(totalBytes, totalBytes);
        std::fputc('\n', stderr);
    }
    if (failed) throw ToolError(firstCode, firstError);

    std::vector<CompressedData> out(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        SourceState& st = states[i];
        CompressedData& c = out[i];
        c.fileSize = uint32_t(st.size);
        c.checksum = st.checksum;
        if (sources[i].method == STREAM_ZLIB) {
            Bytes head{STREAM_ZLIB};
            zlibHeader(head, sources[i].level);
            c.pieces.push_back(std::move(head));
            uint32_t adler = uint32_t(adler32(0, nullptr, 0));
            uint64_t offset = 0;
            for (size_t b = 0; b < st.blocks.size(); ++b) {
                uint64_t length = std::min<uint64_t>(blockSize, st.size - offset);
                // The length must be that of the block being appended, so the shorter last block
                // is worked out from what remains.
                adler = uint32_t(adler32_combine(adler, st.adlers[b], z_off_t(length)));
                offset += length;
                c.pieces.push_back(std::move(st.blocks[b]));
            }
            c.pieces.push_back(Bytes{uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)});
        } else {
            // Taken just as compressStream returned it, with no header or trailer added here.
            c.pieces.push_back(std::move(st.whole));
        }
        for (const Bytes& p : c.pieces) c.packedSize += p.size();
    }
    return out;
}

// Goes through compressAll with a single in-memory source, so the same limits hold: a blockSize
// under 32 KiB is raised and failures arrive as ToolError.
Bytes zlibBlockStream(const Bytes& plain, int level, size_t blockSize, unsigned threads) {
    std::vector<DataSource> sources(1);
    sources[0].bytes = plain;
    sources[0].method = STREAM_ZLIB;
    sources[0].level = level;
    CompressOptions options;
    options.threads = threads;
    options.blockSize = blockSize;
    std::vector<CompressedData> c = compressAll(sources, options);
    Bytes out;
    for (const Bytes& p : c[0].pieces) out.insert(out.end(), p.begin(), p.end());
    out.erase(out.begin());      // the method byte
    return out;
}
