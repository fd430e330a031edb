// The parallel compressor: a reader that cuts the sources into tasks, a pool
// of workers, and a writer that puts the results out in order.
#include "tool/compress/compress.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "format/checksum.h"
#include "format/records.h"
#include "format/writer/package_writer.h"
#include "tool/compress/compress_parts.h"
#include "tool/platform/errors.h"
#include "tool/platform/file_util.h"
#include "tool/compress/lzma_stream.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fs = std::filesystem;
using namespace compression;

namespace {

// What a task holds at its peak, for the memory budget: its input, its output
// and the compressor's tables as far as it touches them (deflate's are fixed;
// libbzip2's grow with the block, 8 bytes a byte, and fill 7.6 MB at level 9).
size_t taskWeight(uint8_t method, size_t input) {
    if (method == STREAM_LZMA) return lzmaTaskWeight(input);
    return method == STREAM_BZIP2 ? 10 * input + (512 << 10) : 2 * input + (512 << 10);
}
// Reads a source in pieces: a file, or bytes held in memory. A file must be
// the one the build first looked at (`expected`), and nobody may change it
// while it is read: finish() compares its stamp after the last byte with the
// one before the first, and reads a file written within the last seconds a
// second time, which must give the same bytes (by CRC-32).
class SourceReader {
public:
    SourceReader(const DataSource& s, const FileStamp* expected) : source_(s) {
        if (s.path.empty()) return;
        if (!fileStamp(s.path, before_)) throw ToolError(EXIT_INPUT, s.path + ": cannot read");
        if (expected && before_ != *expected) throw ToolError(EXIT_INPUT, changedWhileReading(s.path));
        recent_ = recentlyWritten(before_);
        file_.open(fs::u8path(s.path), std::ios::binary);
        if (!file_) throw ToolError(EXIT_INPUT, s.path + ": cannot read");
    }
    size_t read(uint8_t* out, size_t n) {
        if (source_.path.empty()) {
            size_t k = size_t(std::min<uint64_t>(n, source_.bytes.size() - at_));
            std::copy_n(source_.bytes.data() + at_, k, out);
            at_ += k;
            return k;
        }
        file_.read(reinterpret_cast<char*>(out), std::streamsize(n));
        if (file_.bad()) throw ToolError(EXIT_INPUT, source_.path + ": cannot read");
        size_t k = size_t(file_.gcount());
        at_ += k;
        if (recent_) crc_ = crc32(crc_, out, uInt(k));
        return k;
    }
    bool atEnd() {
        if (source_.path.empty()) return at_ == source_.bytes.size();
        return file_.peek() == std::char_traits<char>::eof();
    }
    void finish() {
        if (source_.path.empty()) return;
        const std::string& path = source_.path;
        FileStamp after;
        if (!fileStamp(path, after)) throw ToolError(EXIT_INPUT, path + ": cannot read");
        if (after != before_ || at_ != before_.size) throw ToolError(EXIT_INPUT, changedWhileReading(path));
        if (!recent_) return;
        std::ifstream again(fs::u8path(path), std::ios::binary);
        Bytes piece(READ_PIECE);
        uLong crc = crc32(0, nullptr, 0);
        uint64_t size = 0;
        while (again) {
            again.read(reinterpret_cast<char*>(piece.data()), std::streamsize(piece.size()));
            size_t k = size_t(again.gcount());
            crc = crc32(crc, piece.data(), uInt(k));
            size += k;
        }
        if (again.bad() || !fileStamp(path, after)) throw ToolError(EXIT_INPUT, path + ": cannot read");
        if (crc != crc_ || size != at_ || after != before_) throw ToolError(EXIT_INPUT, changedWhileReading(path));
    }

private:
    const DataSource& source_;
    std::ifstream file_;
    uint64_t at_ = 0;
    FileStamp before_;
    bool recent_ = false;
    uLong crc_ = crc32(0, nullptr, 0);
};

struct Task {
    size_t source = 0;
    bool first = false, last = false;
    Bytes input;                 // zlib: up to 32 KiB of dictionary, then the block
    size_t dictionary = 0;
    size_t plainLength = 0;
    size_t weight = 0;
    Bytes output;                // the whole stream of a single-task source, else the block's data
    uint32_t adler = 0;
    uint32_t checksum = 0;       // of a single-task source
    std::vector<uint32_t> memberSizes;   // of a solid block
    bool stored = false;
    bool done = false;
};

void compressTask(Task& t, const DataSource& src, bool mayStore) {
    const uint8_t* plain = t.input.data() + t.dictionary;
    if (t.first && t.last) t.checksum = updateChecksum(0, plain, t.plainLength);
    if (src.method == STREAM_ZLIB) {
        Bytes block = deflateBlock(t.input.data(), t.dictionary, t.plainLength, t.last, src.level);
        t.adler = adlerOf(plain, t.plainLength);
        if (t.first && t.last) {
            t.output = {STREAM_ZLIB};
            zlibHeader(t.output, src.level);
            t.output.insert(t.output.end(), block.begin(), block.end());
            appendU32BigEndian(t.output, t.adler);
        } else {
            t.output = std::move(block);
        }
    } else if (!src.members.empty()) {
        Bytes inner = lzmaStream(t.input.data(), t.input.size(), src.level);
        t.output = {STREAM_SOLID};
        appendU32(t.output, uint32_t(t.memberSizes.size()));
        for (uint32_t size : t.memberSizes) appendU32(t.output, size);
        appendU32(t.output, uint32_t(inner.size()));
        t.output.insert(t.output.end(), inner.begin(), inner.end());
        mayStore = false;
    } else if (src.method == STREAM_LZMA) {
        t.output = lzmaStream(t.input.data(), t.input.size(), src.level);
    } else {
        t.output = compressStream(STREAM_BZIP2, t.input, src.level);
    }
    if (mayStore && t.first && t.last && !worthCompressing(t.output.size(), t.plainLength)) {
        MemorySink sink;
        StoredWriter w(sink, t.plainLength);
        w.add(plain, t.plainLength);
        w.finish();
        t.output = std::move(sink.bytes);
        t.stored = true;
    }
    Bytes().swap(t.input);
}

// The run of one compressAll: the queues, the budget and the three roles.
class Pipeline {
public:
    Pipeline(const std::vector<DataSource>& sources, const CompressOptions& options, DataSink& out)
        : sources_(sources), options_(options), out_(out), result_(sources.size()) {
        threads_ = std::max(1u, options.threads);
        blockSize_ = std::max(options.blockSize, WINDOW);
        maxTasks_ = 8 * size_t(threads_) + 64;
    }

    std::vector<CompressedData> run() {
        // The first look at every file: what it must still be when it is read.
        uint64_t total = 0;
        stamps_.resize(sources_.size());
        for (size_t i = 0; i < sources_.size(); ++i) {
            const DataSource& s = sources_[i];
            if (!s.path.empty() && !fileStamp(s.path, stamps_[i])) throw ToolError(EXIT_INPUT, s.path + ": cannot read");
            uint64_t size = s.path.empty() ? s.bytes.size() : stamps_[i].size;
            for (const DataSource& m : s.members) {
                FileStamp stamp;
                if (!fileStamp(m.path, stamp)) throw ToolError(EXIT_INPUT, m.path + ": cannot read");
                size += stamp.size;
            }
            if (size > 0xFFFFFFFFull) throw ToolError(EXIT_LIMIT, s.path + ": files of 4 GB or more cannot be packaged");
            total += size;
        }
        std::vector<std::thread> pool;
        pool.emplace_back([this] { guarded([this] { readAll(); }); });
        pool.emplace_back([this] { guarded([this] { writeAll(); }); });
        for (unsigned i = 0; i < threads_; ++i) pool.emplace_back([this] { guarded([this] { work(); }); });
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!written_ && !failed_) {
                finished_.wait_for(lock, std::chrono::milliseconds(100));
                if (options_.progress) drawProgress(plainDone_, total);
            }
        }
        for (std::thread& t : pool) t.join();
        if (options_.progress) {
            if (!failed_) drawProgress(total, total);
            std::fputc('\n', stderr);
        }
        if (failed_) throw ToolError(errorCode_, error_);
        return std::move(result_);
    }

private:
    template <class F>
    void guarded(F f) {
        try {
            f();
        } catch (const ToolError& e) {
            fail(e.code, e.what());
        } catch (const std::exception& e) {
            fail(EXIT_INTERNAL, e.what());
        }
    }
    void fail(int code, const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_) {
            failed_ = true;
            errorCode_ = code;
            error_ = what;
        }
        room_.notify_all();
        workAvailable_.notify_all();
        taskDone_.notify_all();
        finished_.notify_all();
    }

    // Waits for room in the budget (a task alone is always let in), then
    // hands the task to the workers and the writer.
    void submit(std::unique_ptr<Task> t) {
        const DataSource& src = sources_[t->source];
        t->weight = taskWeight(src.method, t->input.size());
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] {
            return failed_ || inFlight_.empty() ||
                   (weight_ + t->weight <= options_.memoryBudget && inFlight_.size() < maxTasks_);
        });
        if (failed_) throw ToolError(errorCode_, error_);
        weight_ += t->weight;
        work_.push_back(t.get());
        inFlight_.push_back(std::move(t));
        workAvailable_.notify_one();
    }

    void readAll() {
        for (size_t i = 0; i < sources_.size(); ++i) {
            if (failed_) return;
            if (!sources_[i].members.empty()) readBlock(i);
            else if (sources_[i].method == STREAM_ZLIB) readZlib(i);
            else if (sources_[i].method == STREAM_LZMA) readWhole(i);
            else readBzip2(i);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        readDone_ = true;
        workAvailable_.notify_all();
        taskDone_.notify_one();
    }

    void account(size_t i, uint64_t& total, uint32_t& sum, const uint8_t* data, size_t n) {
        total += n;
        if (total > 0xFFFFFFFFull)
            throw ToolError(EXIT_LIMIT, sources_[i].path + ": files of 4 GB or more cannot be packaged");
        if (data) sum = updateChecksum(sum, data, n);
    }
    // The size and checksum go with the source's last task, so the writer has them.
    void settle(size_t i, uint64_t total, uint32_t sum) {
        std::lock_guard<std::mutex> lock(mutex_);
        result_[i].fileSize = uint32_t(total);
        result_[i].checksum = sum;
    }

    const FileStamp* stampOf(size_t i) const { return sources_[i].path.empty() ? nullptr : &stamps_[i]; }

    void readZlib(size_t i) {
        SourceReader reader(sources_[i], stampOf(i));
        uint64_t total = 0;
        uint32_t sum = 0;
        Bytes window;
        // Read into one buffer and copied out at the size read: a task of a
        // small file holds no block-sized buffer.
        if (scratch_.size() < blockSize_) scratch_.resize(blockSize_);
        for (bool first = true;; first = false) {
            auto t = std::make_unique<Task>();
            t->source = i;
            t->first = first;
            size_t n = 0, k;
            while (n < blockSize_ && (k = reader.read(scratch_.data() + n, blockSize_ - n)) > 0) n += k;
            t->input.reserve(window.size() + n);
            t->input = window;
            t->input.insert(t->input.end(), scratch_.begin(), scratch_.begin() + long(n));
            t->dictionary = window.size();
            t->plainLength = n;
            t->last = n < blockSize_ || reader.atEnd();
            // A file of one task has its checksum taken by the worker.
            account(i, total, sum, first && t->last ? nullptr : t->input.data() + t->dictionary, n);
            size_t keep = std::min(WINDOW, t->input.size());
            window.assign(t->input.end() - long(keep), t->input.end());
            bool last = t->last;
            if (last) {
                reader.finish();
                settle(i, total, sum);
            }
            submit(std::move(t));
            if (last) return;
        }
    }

    // LZMA: one task of the whole file, one stream.
    void readWhole(size_t i) {
        SourceReader reader(sources_[i], stampOf(i));
        uint64_t total = 0;
        uint32_t sum = 0;   // the worker takes the checksum
        auto t = std::make_unique<Task>();
        t->source = i;
        t->first = t->last = true;
        if (scratch_.size() < READ_PIECE) scratch_.resize(READ_PIECE);
        for (size_t n; (n = reader.read(scratch_.data(), READ_PIECE)) > 0;) {
            account(i, total, sum, nullptr, n);
            t->input.insert(t->input.end(), scratch_.begin(), scratch_.begin() + long(n));
        }
        t->plainLength = t->input.size();
        reader.finish();
        settle(i, total, sum);
        submit(std::move(t));
    }

    // A solid block: its members one after the other, one task, one stream.
    void readBlock(size_t i) {
        auto t = std::make_unique<Task>();
        t->source = i;
        t->first = t->last = true;
        std::vector<uint32_t> sizes, sums;
        if (scratch_.size() < READ_PIECE) scratch_.resize(READ_PIECE);
        for (const DataSource& m : sources_[i].members) {
            SourceReader reader(m, nullptr);
            uint64_t size = 0;
            uint32_t sum = 0;
            for (size_t n; (n = reader.read(scratch_.data(), READ_PIECE)) > 0;) {
                size += n;
                sum = updateChecksum(sum, scratch_.data(), n);
                t->input.insert(t->input.end(), scratch_.begin(), scratch_.begin() + long(n));
            }
            reader.finish();
            if (t->input.size() > 0xFFFFFFFFull) throw ToolError(EXIT_LIMIT, m.path + ": a solid block of 4 GB or more");
            sizes.push_back(uint32_t(size));
            sums.push_back(sum);
        }
        t->plainLength = t->input.size();
        t->memberSizes = sizes;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result_[i].fileSize = uint32_t(t->plainLength);
            result_[i].memberSizes = std::move(sizes);
            result_[i].memberChecksums = std::move(sums);
        }
        submit(std::move(t));
    }

    void readBzip2(size_t i) {
        SourceReader reader(sources_[i], stampOf(i));
        uint64_t total = 0;
        uint32_t sum = 0;
        BzipBlockCounter counter(sources_[i].level);
        Bytes chunk;
        if (scratch_.size() < READ_PIECE) scratch_.resize(READ_PIECE);
        Bytes& piece = scratch_;
        size_t scanned = 0;
        bool first = true;
        auto emit = [&](Bytes bytes, bool last) {
            auto t = std::make_unique<Task>();
            t->source = i;
            t->first = first;
            t->last = last;
            t->plainLength = bytes.size();
            t->input = std::move(bytes);
            first = false;
            if (last) {
                reader.finish();
                settle(i, total, sum);
            }
            submit(std::move(t));
        };
        for (;;) {
            size_t n = reader.read(piece.data(), READ_PIECE);
            if (n == 0) break;
            if (first && chunk.empty() && n <= shortOfABzipBlock(sources_[i].level) && reader.atEnd()) {
                // Too short to fill a block whatever its runs: one task, whose
                // worker takes the checksum.
                account(i, total, sum, nullptr, n);
                emit(Bytes(piece.begin(), piece.begin() + long(n)), true);
                return;
            }
            account(i, total, sum, piece.data(), n);
            chunk.insert(chunk.end(), piece.begin(), piece.begin() + long(n));
            while (scanned < chunk.size()) {
                if (counter.full) {
                    // The byte that filled the block opens the next one.
                    Bytes next(chunk.begin() + long(scanned - 1), chunk.end());
                    chunk.resize(scanned - 1);
                    emit(std::move(chunk), false);
                    chunk = std::move(next);
                    counter.reset();
                    scanned = 0;
                }
                counter.add(chunk[scanned++]);
            }
        }
        emit(std::move(chunk), true);
    }

    void work() {
        for (;;) {
            Task* t;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workAvailable_.wait(lock, [&] { return failed_ || !work_.empty() || readDone_; });
                if (failed_ || work_.empty()) return;
                t = work_.front();
                work_.pop_front();
            }
            compressTask(*t, sources_[t->source], options_.storeIncompressible);
            std::lock_guard<std::mutex> lock(mutex_);
            t->done = true;
            if (t == inFlight_.front().get()) taskDone_.notify_one();
        }
    }

    void writeAll() {
        for (;;) {
            std::unique_ptr<Task> t;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                taskDone_.wait(lock, [&] {
                    return failed_ || (!inFlight_.empty() && inFlight_.front()->done) || (readDone_ && inFlight_.empty());
                });
                if (failed_) return;
                if (inFlight_.empty()) {
                    written_ = true;
                    finished_.notify_all();
                    return;
                }
                t = std::move(inFlight_.front());
                inFlight_.pop_front();
            }
            put(*t);
            std::lock_guard<std::mutex> lock(mutex_);
            weight_ -= t->weight;
            plainDone_ += t->plainLength;
            room_.notify_one();
        }
    }

    // One task's result into the data area, in order.
    void put(Task& t) {
        const DataSource& src = sources_[t.source];
        CompressedData& c = result_[t.source];
        if (t.first) {
            c.offset = out_.size();
            adler_ = adler32(0, nullptr, 0);
            crc_ = 0;
            bits_ = BitWriter();
        }
        if (t.first && t.last) {
            out_.write(t.output.data(), t.output.size());
            c.stored = t.stored;
            c.checksum = t.checksum;
        } else if (src.method == STREAM_ZLIB) {
            if (t.first) {
                Bytes head{STREAM_ZLIB};
                zlibHeader(head, src.level);
                out_.write(head.data(), head.size());
            }
            out_.write(t.output.data(), t.output.size());
            adler_ = adler32_combine(adler_, t.adler, z_off_t(t.plainLength));
            if (t.last) {
                Bytes tail;
                appendU32BigEndian(tail, uint32_t(adler_));
                out_.write(tail.data(), tail.size());
            }
        } else {
            const uint8_t* s = t.output.data() + 1;
            size_t n = t.output.size() - 1;
            if (t.first) {
                uint8_t head[5] = {STREAM_BZIP2, s[0], s[1], s[2], s[3]};
                out_.write(head, 5);
            }
            BzipBlock block = oneBzipBlock(s, n);
            bits_.copy(s + 4, block.endBit - 32);
            crc_ = (crc_ << 1 | crc_ >> 31) ^ block.crc;
            if (t.last) {
                bits_.put(BZIP2_END_MAGIC, 48);
                bits_.put(crc_, 32);
                bits_.finish();
            }
            out_.write(bits_.bytes.data(), bits_.bytes.size());
            bits_.bytes.clear();
        }
        if (t.last && !t.first && options_.storeIncompressible && !worthCompressing(out_.size() - c.offset, c.fileSize))
            rewriteStored(t.source, c);
        if (t.last) c.packedSize = out_.size() - c.offset;
    }

    // A file of several tasks that did not compress, read again as it is.
    void rewriteStored(size_t i, CompressedData& c) {
        out_.truncate(c.offset);
        SourceReader reader(sources_[i], stampOf(i));
        StoredWriter w(out_, c.fileSize);
        Bytes piece(READ_PIECE);
        uint64_t total = 0;
        uint32_t sum = 0;
        size_t n;
        while (total < c.fileSize && (n = reader.read(piece.data(), size_t(std::min<uint64_t>(piece.size(), c.fileSize - total)))) > 0) {
            sum = updateChecksum(sum, piece.data(), n);
            total += n;
            w.add(piece.data(), n);
        }
        if (total != c.fileSize || sum != c.checksum || !reader.atEnd())
            throw ToolError(EXIT_INPUT, changedWhileReading(sources_[i].path));
        reader.finish();
        w.finish();
        c.stored = true;
    }

    const std::vector<DataSource>& sources_;
    const CompressOptions& options_;
    DataSink& out_;
    std::vector<CompressedData> result_;
    std::vector<FileStamp> stamps_;               // as the build first saw each file
    Bytes scratch_;                               // the reader's
    unsigned threads_;
    size_t blockSize_, maxTasks_;

    std::mutex mutex_;
    // Who waits for what: the reader for room in the budget, the workers for
    // tasks, the writer for the oldest task, the caller for the end.
    std::condition_variable room_, workAvailable_, taskDone_, finished_;
    std::deque<Task*> work_;                      // not yet taken by a worker
    std::deque<std::unique_ptr<Task>> inFlight_;  // submitted and not yet written, in order
    size_t weight_ = 0;
    uint64_t plainDone_ = 0;
    bool readDone_ = false, written_ = false;
    std::atomic<bool> failed_{false};
    int errorCode_ = 0;
    std::string error_;

    // The writer's stream in progress.
    uLong adler_ = 0;
    uint32_t crc_ = 0;
    BitWriter bits_;
};

}  // namespace

std::vector<CompressedData> compressAll(const std::vector<DataSource>& sources, const CompressOptions& options,
                                        DataSink& out) {
#if defined(__GLIBC__)
    // Freed blocks go back to the system at once rather than raising the
    // threshold: the budget then bounds what the process holds.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    return Pipeline(sources, options, out).run();
}

Bytes blockStream(const Bytes& plain, uint8_t method, int level, size_t blockSize, unsigned threads) {
    std::vector<DataSource> sources(1);
    sources[0].bytes = plain;
    sources[0].method = method;
    sources[0].level = level;
    CompressOptions options;
    options.threads = threads;
    options.blockSize = blockSize;
    options.storeIncompressible = false;
    MemorySink sink;
    compressAll(sources, options, sink);
    return Bytes(sink.bytes.begin() + 1, sink.bytes.end());
}
