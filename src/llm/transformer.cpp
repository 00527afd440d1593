/*
 * Loads a transformer's weights from safetensors files and runs its forward pass over a key/value
 * cache. Loading checks each tensor's shape and type, moves quantised ones into an arena the model
 * shares, and stops at the first error. A forward pass embeds the tokens, takes them through the
 * layers, where attention and then a gated feed-forward block add to the running hidden rows, and
 * ends with logits for the last token alone. Layers append keys and values at the cache's old
 * length, which advances only after the last layer. Scratch space lives in the caller's
 * ForwardBuffers, so two passes must not share one at the same time.
 */
#include "llm/transformer.h"

#include "llm/modeltensors.h"

#include <ml/kernels/norm.h>
#include <ml/kernels/vectorops.h>
#include <ml/threadpool.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace quillora {

namespace {

// The text is finished with a full stop here, so `why` is a clause without one. The returned
// Failure converts to whichever Result type the caller returns.
Failure<LlmError> weightError(const std::string &why)
{
    return Failure{LlmError{LlmError::Kind::InvalidWeights, "The model weights are unusable: " + why + "."}};
}

std::string shapeText(std::initializer_list<size_t> shape)
{
    // A size of 1 means only the bracket is there, so the comma goes before the second and later
    // dimensions: {2048, 512} gives "[2048, 512]".
    std::string text = "[";
    for (size_t d : shape)
        text += (text.size() > 1 ? ", " : "") + std::to_string(d);
    return text + "]";
}

Result<ml::TensorView, LlmError> tensor(const ml::SafetensorsArchive &archive, const std::string &name,
                                        std::initializer_list<size_t> shape)
{
    // The view returned points at the archive's data and copies nothing, so it is good only while
    // the archive lives.
    const auto view = archive.find(name);
    if (!view)
        return weightError("the tensor " + name + " is missing");
    // Rank is compared first, and a mismatch keeps the loop from running, so dim() is not asked
    // for a dimension the tensor lacks.
    bool matches = view->rank() == int(shape.size());
    for (size_t i = 0; matches && i < shape.size(); ++i)
        matches = view->dim(int(i)) == int64_t(shape.begin()[i]);
    if (!matches)
        return weightError("the tensor " + name + " has shape " + view->shapeText() + ", expected " +
                           shapeText(shape));
    return *view;
}

bool isFloat(ml::DType type)
{
    return type == ml::DType::F32 || type == ml::DType::F16 || type == ml::DType::BF16;
}

Result<std::vector<float>, LlmError> floatVector(const ml::SafetensorsArchive &archive, const std::string &name,
                                                 size_t size)
{
    auto view = tensor(archive, name, {size});
    if (!view)
        return Failure{view.error()};
    // The shape check above guarantees `size` elements in the tensor, so the conversion fills the
    // vector exactly. Norms and biases are held this way, as F32 copies independent of the file's
    // type.
    std::vector<float> values(size);
    if (!ml::toFloat(view->data, view->dtype, values.data(), size))
        return weightError("the tensor " + name + " is not stored as floats");
    return values;
}

// A module is quantised exactly when its scales are stored; its bits and group
// size come from the config (an override for this module, else the model's).
Result<LinearWeight, LlmError> linear(const ml::SafetensorsArchive &archive, const LlmConfig &config,
                                      const std::string &path, size_t rows, size_t cols)
{
    if (!archive.contains(path + ".scales")) {
        auto weight = tensor(archive, path + ".weight", {rows, cols});
        if (!weight)
            return Failure{weight.error()};
        if (!isFloat(weight->dtype))
            return weightError("the tensor " + path + ".weight is " + std::string(ml::dtypeName(weight->dtype)) +
                               " without quantisation scales");
        // A float matrix stays a view of the mapped file; intoArena passes it through unchanged,
        // which is one reason the model keeps the archive.
        return LinearWeight(*weight);
    }
    auto spec = config.quantizationFor(path);
    if (!spec)
        spec = config.quantization;
    if (!spec)
        return weightError(path + " is quantised but config.json gives no quantisation");
    // Groups must tile a row exactly, since groupsPerRow() divides without a remainder and would
    // otherwise leave the last columns without a scale and bias.
    if (cols % size_t(spec->groupSize) != 0)
        return weightError(path + " has " + std::to_string(cols) + " inputs, not a multiple of the group size " +
                           std::to_string(spec->groupSize));
    const size_t groups = cols / size_t(spec->groupSize);
    // With 4096 columns, 4 bits and groups of 64, a row has 4096 · 4 / 32 = 512 words and 4096 /
    // 64 = 64 scales and biases. The config's bits and group size are thus checked against the
    // stored shapes.
    auto words = tensor(archive, path + ".weight", {rows, cols * size_t(spec->bits) / 32});
    auto scales = tensor(archive, path + ".scales", {rows, groups});
    auto biases = tensor(archive, path + ".biases", {rows, groups});
    // The three lookups are made before any is tested, so the error reported is the first in the
    // order weight, scales, biases.
    for (const auto *part : {&words, &scales, &biases})
        if (!*part)
            return Failure{part->error()};
    if (words->dtype != ml::DType::U32)
        return weightError("the packed tensor " + path + ".weight is not U32");
    // QuantizedMatrix has a single scaleType for both factor arrays, so differing types could not
    // be represented.
    if (!isFloat(scales->dtype) || scales->dtype != biases->dtype)
        return weightError("the scales and biases of " + path + " are not floats of one type");
    QuantizedMatrix matrix;
    matrix.words = static_cast<const uint32_t *>(words->data);
    matrix.scales = scales->data;
    matrix.biases = biases->data;
    matrix.scaleType = scales->dtype;
    matrix.rows = rows;
    matrix.cols = cols;
    matrix.groupSize = spec->groupSize;
    matrix.bits = spec->bits;
    return LinearWeight(matrix);
}

// A quantised module's packed tensors moved from the file's mapping into
// `arena`, in row blocks where the decode kernel reads them so: the mapped
// pages are released, so resident memory holds them once.
Result<LinearWeight, LlmError> intoArena(LinearWeight weight, const std::string &path,
                                         const ml::SafetensorsArchive &archive, WeightArena &arena)
{
    const QuantizedMatrix *mapped = weight.quantized();
    if (!mapped)
        return weight;
    // A copy of the view: its pointers are redirected below while rows, cols, bits and group size
    // carry over.
    QuantizedMatrix matrix = *mapped;
    const size_t wordBytes = matrix.rows * matrix.wordsPerRow() * 4;
    // Scales and biases have the same type and shape, so one size serves for both.
    const size_t factorBytes = matrix.rows * matrix.groupsPerRow() * ml::dtypeSize(matrix.scaleType);
    if (fitsRowBlocks(matrix) && fastestKernelReadsRowBlocks()) {
        auto *words = static_cast<uint32_t *>(arena.reserve(wordBytes));
        void *scales = arena.reserve(factorBytes), *biases = arena.reserve(factorBytes);
        // Tested before writeRowBlocks, which writes through all three pointers. The check after
        // the branch catches the same shortage for the plain copies.
        if (!words || !scales || !biases)
            return weightError("there is no memory left for the tensors of " + path);
        matrix = writeRowBlocks(matrix, words, scales, biases);
    } else {
        matrix.words = static_cast<const uint32_t *>(arena.add(matrix.words, wordBytes));
        matrix.scales = arena.add(matrix.scales, factorBytes);
        matrix.biases = arena.add(matrix.biases, factorBytes);
    }
    if (!matrix.words || !matrix.scales || !matrix.biases)
        return weightError("there is no memory left for the tensors of " + path);
    // Releasing comes last, because both branches read the mapped tensors while copying. From here
    // the matrix refers only to the arena.
    for (const char *part : {".weight", ".scales", ".biases"})
        archive.releasePages(path + part);
    return LinearWeight(matrix);
}

void addBias(float *rows, size_t count, const std::vector<float> &bias)
{
    // A layer without a bias has an empty vector. Otherwise the vector's length is also the row
    // width, so `rows` must be packed with no gap between rows.
    if (bias.empty())
        return;
    for (size_t r = 0; r < count; ++r)
        for (size_t i = 0; i < bias.size(); ++i)
            rows[r * bias.size() + i] += bias[i];
}

// Hugging Face layout: dimension i of a head turns with dimension i + d/2.
void rotateHead(float *v, size_t half, const float *cos, const float *sin)
{
    // Both old values are read before either is written, as each result needs both. With cos = 0
    // and sin = 1 the pair (1, 0) becomes (0, 1).
    for (size_t i = 0; i < half; ++i) {
        const float x0 = v[i];
        const float x1 = v[i + half];
        v[i] = x0 * cos[i] - x1 * sin[i];
        v[i + half] = x1 * cos[i] + x0 * sin[i];
    }
}

// Whether the input of `weight` can be rounded in parts of `columns` each:
// the int8 kernels take it, in groups that divide the parts.
bool roundsInGroups(const LinearWeight &weight, size_t columns, DecodeKernel kernel)
{
    // runsInt8 is tested first, so quantized() is dereferenced only for a matrix the int8 kernels
    // take. Parts of 512 columns fit groups of 64; parts of 96 do not, as two parts would share a
    // group.
    return weight.runsInt8(kernel) && columns % size_t(weight.quantized()->groupSize) == 0;
}

void addInto(float *target, const float *source, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        target[i] += source[i];
}

} // namespace

// One frequency per pair of dimensions in a head, falling from 1: for headDim 4 and theta 10000
// they are 1 and 0.01. With Llama 3 scaling, long wavelengths are slowed by `factor`, short ones
// are kept and those between are blended.
std::vector<double> ropeInverseFrequencies(int headDim, double theta, const std::optional<Llama3RopeScaling> &scaling)
{
    std::vector<double> frequencies(size_t(headDim / 2));
    for (size_t i = 0; i < frequencies.size(); ++i) {
        double frequency = std::pow(theta, -2.0 * double(i) / double(headDim));
        if (scaling) {
            const double wavelength = 2.0 * std::numbers::pi / frequency;
            const double shortest = scaling->originalMaxPositions / scaling->highFreqFactor;
            const double longest = scaling->originalMaxPositions / scaling->lowFreqFactor;
            if (wavelength > longest) {
                frequency /= scaling->factor;
            } else if (wavelength >= shortest) {
                // `smooth` runs from 0 at the longest wavelength to 1 at the shortest, so the
                // blend meets both neighbouring cases without a jump. With 8192 original
                // positions, factors 1 (low) and 4 (high) and a wavelength of 4096, it is (2 − 1)
                // / (4 − 1) = 1/3; a `factor` of 8 then gives 2/3 · f/8 + 1/3 · f ≈ 0.417 f.
                const double smooth = (scaling->originalMaxPositions / wavelength - scaling->lowFreqFactor) /
                                      (scaling->highFreqFactor - scaling->lowFreqFactor);
                frequency = (1.0 - smooth) * frequency / scaling->factor + smooth * frequency;
            }
        }
        frequencies[i] = frequency;
    }
    return frequencies;
}

Result<Transformer, LlmError> Transformer::load(const LlmConfig &config, ml::SafetensorsArchive archive)
{
    Transformer model;
    model.m_config = config;
    model.m_archive = std::move(archive);
    // Bound after the move, so it refers to the model's own archive and not to the emptied
    // parameter.
    const auto &a = model.m_archive;
    const size_t hidden = size_t(config.hiddenSize);
    const size_t inner = size_t(config.intermediateSize);
    const size_t queryWidth = size_t(config.heads) * size_t(config.headDim);
    const size_t kvWidth = size_t(config.kvHeads) * size_t(config.headDim);
    const size_t vocab = size_t(config.vocabSize);

    // Every tensor on a cache line of its own fits in the files' bytes plus a line per tensor.
    model.m_arena = std::make_shared<WeightArena>(a.totalBytes() + a.names().size() * WeightArena::kAlignment);
    // Finds and checks one module, then moves it to the arena before the next is looked up, so the
    // mapped pages of a quantised module are released as loading goes on.
    const auto module = [&](const std::string &path, size_t rows, size_t cols) -> Result<LinearWeight, LlmError> {
        auto weight = linear(a, config, path, rows, cols);
        if (!weight)
            return Failure{weight.error()};
        return intoArena(std::move(*weight), path, a, *model.m_arena);
    };

    auto embedding = module(modulePath(ModelTensor::Embedding), vocab, hidden);
    if (!embedding)
        return Failure{embedding.error()};
    model.m_embedding = *embedding;
    // With tied embeddings the output head is the embedding matrix itself, so no separate head
    // tensor is looked up or required.
    if (config.tieWordEmbeddings) {
        model.m_outputHead = model.m_embedding;
    } else {
        auto head = module(modulePath(ModelTensor::OutputHead), vocab, hidden);
        if (!head)
            return Failure{head.error()};
        model.m_outputHead = *head;
    }
    auto finalNorm = floatVector(a, modulePath(ModelTensor::FinalNorm) + ".weight", hidden);
    if (!finalNorm)
        return Failure{finalNorm.error()};
    model.m_finalNorm = std::move(*finalNorm);

    for (int l = 0; l < config.layers; ++l) {
        Layer layer;
        struct Norm {
            ModelTensor tensor;
            std::vector<float> *target;
        };
        for (const Norm &norm : {Norm{ModelTensor::InputNorm, &layer.inputNorm},
                                 Norm{ModelTensor::PostAttentionNorm, &layer.postAttentionNorm}}) {
            auto values = floatVector(a, modulePath(norm.tensor, l) + ".weight", hidden);
            if (!values)
                return Failure{values.error()};
            *norm.target = std::move(*values);
        }
        struct Projection {
            ModelTensor tensor;
            LinearWeight *target;
            size_t rows, cols;
            std::vector<float> *bias;
        };
        // Rows are outputs and columns inputs, so the attention output and `down` have theirs the
        // other way round from the projections that feed them. A null bias pointer means no bias
        // is loaded and the layer's vector stays empty, which addBias and the loop in forward take
        // as none.
        const Projection projections[] = {
            {ModelTensor::Query, &layer.query, queryWidth, hidden, config.qkvBias ? &layer.queryBias : nullptr},
            {ModelTensor::Key, &layer.key, kvWidth, hidden, config.qkvBias ? &layer.keyBias : nullptr},
            {ModelTensor::Value, &layer.value, kvWidth, hidden, config.qkvBias ? &layer.valueBias : nullptr},
            {ModelTensor::AttentionOutput, &layer.output, hidden, queryWidth,
             config.outputBias ? &layer.outputBias : nullptr},
            {ModelTensor::Gate, &layer.gate, inner, hidden, nullptr},
            {ModelTensor::Up, &layer.up, inner, hidden, nullptr},
            {ModelTensor::Down, &layer.down, hidden, inner, nullptr},
        };
        for (const auto &projection : projections) {
            const std::string path = modulePath(projection.tensor, l);
            auto weight = module(path, projection.rows, projection.cols);
            if (!weight)
                return Failure{weight.error()};
            *projection.target = *weight;
            // A bias has one value per output, hence projection.rows and not cols.
            if (projection.bias) {
                auto bias = floatVector(a, path + ".bias", projection.rows);
                if (!bias)
                    return Failure{bias.error()};
                *projection.bias = std::move(*bias);
            }
        }
        // A single module that cannot run on int8 clears the flag for the model. forward() then no
        // longer keeps the pool awake for longer inputs, since some products would run in floats.
        for (const LinearWeight *w :
             {&layer.query, &layer.key, &layer.value, &layer.output, &layer.gate, &layer.up, &layer.down})
            model.m_int8Throughout = model.m_int8Throughout && w->runsInt8(DecodeKernel::Int8Activations);
        model.m_layers.push_back(std::move(layer));
    }
    model.m_int8Throughout =
        model.m_int8Throughout && model.m_outputHead.runsInt8(DecodeKernel::Int8Activations);
    model.m_inverseFrequencies = ropeInverseFrequencies(config.headDim, config.ropeTheta, config.llama3Scaling);
    return model;
}

size_t Transformer::weightBytes() const
{
    size_t bytes = m_outputHead.byteSize() + m_finalNorm.size() * sizeof(float);
    // An untied embedding adds the bytes of one row, not of the table, since looking up a token
    // reads one row. A tied one is already counted in full as the output head.
    if (!m_config.tieWordEmbeddings)
        bytes += m_embedding.byteSize() / m_embedding.rows();
    for (const auto &layer : m_layers)
        for (const LinearWeight *w :
             {&layer.query, &layer.key, &layer.value, &layer.output, &layer.gate, &layer.up, &layer.down})
            bytes += w->byteSize();
    return bytes;
}

KvCache Transformer::makeCache() const
{
    return KvCache(size_t(m_config.layers), size_t(m_config.kvHeads) * size_t(m_config.headDim));
}

void Transformer::ropeTable(size_t count, size_t start, ForwardBuffers &buffers) const
{
    // Row t of the table holds the angles of absolute position start + t: with start = 10 and
    // count = 2, positions 10 and 11. Cached keys were turned by their own positions, so they stay
    // usable as the context grows. Angles are computed in double and only their cosine and sine
    // narrowed to float.
    const size_t half = m_inverseFrequencies.size();
    buffers.ropeCos.resize(count * half);
    buffers.ropeSin.resize(count * half);
    for (size_t t = 0; t < count; ++t) {
        for (size_t i = 0; i < half; ++i) {
            const double angle = double(start + t) * m_inverseFrequencies[i];
            buffers.ropeCos[t * half + i] = float(std::cos(angle));
            buffers.ropeSin[t * half + i] = float(std::sin(angle));
        }
    }
}

namespace {

// From this many rows of a prompt, attention runs as blocked products per head
// (each key and value row read once per block of rows, not once per row).
constexpr size_t kBlockedAttentionRows = 8;

} // namespace

void Transformer::attend(size_t layer, size_t count, size_t start, const KvCache &cache, ForwardBuffers &buffers,
                         ml::ThreadPool &pool) const
{
    const size_t heads = size_t(m_config.heads);
    const size_t headDim = size_t(m_config.headDim);
    // Enough rows to share reads of keys and values between them. Shorter inputs go key head by
    // key head, with the same arithmetic as when forward() attends inside the projection loop.
    if (count >= kBlockedAttentionRows) {
        const size_t queryWidth = heads * headDim;
        // There are `count` query rows but start + count key and value rows, as the cached
        // positions are attended to as well. The cache's length has not advanced yet, so the total
        // is passed explicitly.
        ml::AttentionInput input{buffers.query.data(), cache.keys(layer), cache.values(layer), queryWidth,
                                 cache.width(), cache.width(), count, start + count, heads, headDim,
                                 1.0f / std::sqrt(float(headDim))};
        input.queryHeadsPerKeyHead = heads / size_t(m_config.kvHeads);
        input.causal = true;
        // The first query row is position `start`, not 0, so the causal mask has to be offset by
        // the rows already cached.
        input.causalStart = start;
        buffers.promptAttention.run(input, buffers.attention.data(), queryWidth, pool);
        return;
    }
    // Key heads can run in parallel because each writes only the columns of its own query heads in
    // buffers.attention.
    pool.parallelFor(size_t(m_config.kvHeads), 1, [&](size_t begin, size_t end) {
        for (size_t keyHead = begin; keyHead < end; ++keyHead)
            attendKeyHead(layer, keyHead, count, start, cache, buffers);
    });
}

// The query heads of one key head, row by row, each over the positions it sees.
void Transformer::attendKeyHead(size_t layer, size_t keyHead, size_t count, size_t start, const KvCache &cache,
                                ForwardBuffers &buffers) const
{
    // With 32 query heads and 8 key heads, `group` is 4, and key head 1 serves query heads 4 to 7.
    // The caller must have finished those queries and this head's keys and values for the new
    // rows, rotation included.
    const size_t heads = size_t(m_config.heads);
    const size_t headDim = size_t(m_config.headDim);
    const size_t group = heads / size_t(m_config.kvHeads);
    const size_t kvWidth = cache.width();
    const float scale = 1.0f / std::sqrt(float(headDim));
    const float *keys = cache.keys(layer) + keyHead * headDim;
    const float *values = cache.values(layer) + keyHead * headDim;
    // Grown once per thread to the longest context, never per token.
    thread_local std::vector<float> scores;
    // Taking the maximum with the current size means the vector never shrinks, so a thread going
    // from a long context to a short one keeps its storage.
    scores.resize(std::max(scores.size(), start + count));
    for (size_t row = 0; row < count; ++row) {
        // Causal: position start + row sees itself and everything before it.
        const size_t visible = start + row + 1;
        for (size_t head = keyHead * group; head < (keyHead + 1) * group; ++head) {
            const float *q = buffers.query.data() + row * heads * headDim + head * headDim;
            // Softmax is taken relative to the largest score: its term is exp(0) = 1, so for
            // finite scores no exponential overflows and `total` is at least 1, which keeps the
            // division below away from zero.
            float largest = -INFINITY;
            for (size_t p = 0; p < visible; ++p) {
                scores[p] = ml::dot(q, keys + p * kvWidth, headDim) * scale;
                largest = std::max(largest, scores[p]);
            }
            float total = 0.0f;
            for (size_t p = 0; p < visible; ++p) {
                scores[p] = std::exp(scores[p] - largest);
                total += scores[p];
            }
            // The output is a running sum over positions, so it must start from zero; the buffer
            // still holds the previous layer's result.
            float *out = buffers.attention.data() + row * heads * headDim + head * headDim;
            std::fill(out, out + headDim, 0.0f);
            for (size_t p = 0; p < visible; ++p)
                ml::axpy(scores[p] / total, values + p * kvWidth, out, headDim);
        }
    }
}

void Transformer::forward(std::span<const int> tokens, KvCache &cache, float *logits, ForwardBuffers &buffers,
                          ml::ThreadPool &pool, DecodeKernel kernel) const
{
    // An empty input returns before the cache or `logits` is touched, and the last-row offset (n −
    // 1) further down relies on n being at least 1.
    const size_t n = tokens.size();
    if (n == 0)
        return;
    const size_t hidden = size_t(m_config.hiddenSize);
    const size_t queryWidth = size_t(m_config.heads) * size_t(m_config.headDim);
    const size_t inner = size_t(m_config.intermediateSize);
    const size_t headDim = size_t(m_config.headDim);
    const size_t kvWidth = cache.width();
    const size_t kvHeads = size_t(m_config.kvHeads);
    const size_t group = size_t(m_config.heads) / kvHeads;
    // Read once and used for every layer: the length stays the same until cache.advance, so all
    // layers place the new rows at the same positions.
    const size_t start = cache.length();
    // Atomics can be neither copied nor moved, so the vector is replaced by a new one instead of
    // resized. This happens only when the number of key heads changes.
    if (buffers.pendingRows.size() != kvHeads)
        buffers.pendingRows = std::vector<std::atomic<size_t>>(kvHeads);
    // A step is dozens of short parallel loops on our own pool: its workers stay
    // awake between them. Float products of more than four rows run BLAS, whose
    // own threads must not find ours spinning.
    std::optional<ml::ThreadPool::KeepAwake> awake;
    if (n <= 4 || (kernel != DecodeKernel::Float && m_int8Throughout))
        awake.emplace(pool);
    const float eps = float(m_config.rmsNormEps);
    // Sized for this call's n before data() is taken below, since a resize may move the storage
    // that `x` points to.
    buffers.hidden.resize(n * hidden);
    buffers.normed.resize(n * hidden);
    buffers.projected.resize(n * hidden);
    buffers.query.resize(n * queryWidth);
    buffers.attention.resize(n * queryWidth);
    buffers.gate.resize(n * inner);
    buffers.up.resize(n * inner);
    float *x = buffers.hidden.data();
    ropeTable(n, start, buffers);

    for (size_t i = 0; i < n; ++i)
        m_embedding.row(size_t(tokens[i]), x + i * hidden);

    for (size_t l = 0; l < m_layers.size(); ++l) {
        const Layer &layer = m_layers[l];
        // h = x + o(Attention(RMSNorm(x)))
        ml::rmsNorm(x, buffers.normed.data(), n, hidden, layer.inputNorm.data(), eps, &pool);
        // Space for the new rows is taken first so that the projections write keys and values
        // straight into the cache, where attention reads them.
        float *keys = cache.appendKeys(l, n);
        float *values = cache.appendValues(l, n);
        // q [n, H·d], k and v [n, K·d], each head given its bias and turned by
        // RoPE by the thread that computed it
        struct Projected {
            float *rows;
            const std::vector<float> &bias;
            bool rotated;
        };
        // The order must match the list given to applyAll, whose callback picks the entry by
        // output number. Queries and keys are rotated; values are not, as position enters only
        // through the query-key products.
        const Projected projected[] = {{buffers.query.data(), layer.queryBias, true},
                                       {keys, layer.keyBias, true},
                                       {values, layer.valueBias, false}};
        // A few rows attend key head by key head inside the projections' loop,
        // on the thread that finished the head's last rows: one barrier fewer.
        const bool attendInLoop = n < kBlockedAttentionRows && layer.query.sharesInputsWith(layer.key, kernel) &&
                                  layer.query.sharesInputsWith(layer.value, kernel);
        // One token's attention output is rounded for o key head by key head,
        // by the thread that attended, instead of by this one after the loop.
        const size_t headColumns = group * headDim;
        // Key heads finish on different threads, so each must own whole activation groups to round
        // without touching another's. With 4 query heads of 128 dimensions per key head, that is
        // 512 columns, or 8 groups of 64.
        const bool roundAttention = attendInLoop && n == 1 && roundsInGroups(layer.output, headColumns, kernel);
        // Zero when nothing is rounded; the divisions by it below are reached only when
        // roundAttention is set.
        const size_t attentionGroup = roundAttention ? size_t(layer.output.quantized()->groupSize) : 0;
        if (roundAttention)
            buffers.roundedAttention.prepare(queryWidth, int(attentionGroup), activationBits(kernel));
        // A key head waits for its `group` query heads, one key and one value, each of headDim
        // output rows: with 4 query heads of 128, (4 + 2) · 128 = 768. Set again for each layer
        // before the loop starts, so no thread is counting down yet and a relaxed store is enough.
        for (size_t keyHead = 0; keyHead < kvHeads; ++keyHead)
            buffers.pendingRows[keyHead].store((group + 2) * headDim, std::memory_order_relaxed);
        // The callback handles output columns [begin, end) of one projection, for all n tokens, as
        // they are finished. It relies on ranges of whole heads, hence headDim in the call: part
        // of a head could be neither rotated nor counted down.
        LinearWeight::applyAll(
            {{&layer.query, buffers.query.data()}, {&layer.key, keys}, {&layer.value, values}}, buffers.normed.data(),
            n, pool, buffers.linear, kernel, headDim, [&](size_t output, size_t begin, size_t end) {
                const Projected &p = projected[output];
                const size_t width = output == 0 ? queryWidth : kvWidth;
                for (size_t t = 0; t < n; ++t) {
                    float *row = p.rows + t * width;
                    // Bias goes in before the rotation, since the rotation applies to the complete
                    // query or key.
                    for (size_t i = begin; !p.bias.empty() && i < end; ++i)
                        row[i] += p.bias[i];
                    for (size_t head = begin; p.rotated && head < end; head += headDim)
                        rotateHead(row + head, headDim / 2, buffers.ropeCos.data() + t * headDim / 2,
                                   buffers.ropeSin.data() + t * headDim / 2);
                }
                if (!attendInLoop)
                    return;
                // The release of each thread's rows, acquired by the one that finishes the head.
                for (size_t head = begin / headDim; head < end / headDim; ++head) {
                    // Query heads are numbered across all key heads, so query head 6 in groups of
                    // 4 belongs to key head 1. Key and value heads already carry the key head's
                    // number.
                    const size_t keyHead = output == 0 ? head / group : head;
                    // fetch_sub returns the value before the subtraction, so only the thread that
                    // takes the last headDim sees exactly headDim. It alone attends for this key
                    // head, once everything the head needs is written.
                    if (buffers.pendingRows[keyHead].fetch_sub(headDim, std::memory_order_acq_rel) != headDim)
                        continue;
                    attendKeyHead(l, keyHead, n, start, cache, buffers);
                    // Key head 1 with 512 columns and groups of 64 rounds groups 8 to 15, the ones
                    // attendKeyHead has just filled.
                    if (roundAttention)
                        buffers.roundedAttention.quantizeGroups(buffers.attention.data(),
                                                                keyHead * headColumns / attentionGroup,
                                                                (keyHead + 1) * headColumns / attentionGroup);
                }
            });
        // Otherwise attention waits until all three projections are complete, which the return of
        // applyAll marks.
        if (!attendInLoop)
            attend(l, n, start, cache, buffers, pool);
        if (roundAttention)
            layer.output.applyRounded(buffers.roundedAttention, buffers.projected.data(), pool);
        else
            layer.output.apply(buffers.attention.data(), n, buffers.projected.data(), pool, buffers.linear, kernel);
        // The output bias belongs to the projection, so it is added before the result joins the
        // hidden rows.
        addBias(buffers.projected.data(), n, layer.outputBias);
        addInto(x, buffers.projected.data(), n * hidden);

        // x = h + down(SiLU(gate(n)) · up(n)), n = RMSNorm(h)
        ml::rmsNorm(x, buffers.normed.data(), n, hidden, layer.postAttentionNorm.data(), eps, &pool);
        // gate and up [n, F]; one token's rounded for down by the threads that make them
        const bool roundGated = n == 1 && roundsInGroups(layer.down, inner, kernel);
        // A gated activation is rounded only for a single token; with more, `down` takes the float
        // rows and does its own preparation.
        if (roundGated)
            buffers.roundedGated.prepare(inner, layer.down.quantized()->groupSize, activationBits(kernel));
        LinearWeight::applyGated(layer.gate, layer.up, buffers.normed.data(), n, buffers.gate.data(),
                                 buffers.up.data(), pool, buffers.linear, kernel,
                                 roundGated ? &buffers.roundedGated : nullptr);
        // Both forms take the gated product that applyGated left behind: the rounded copy here, or
        // the float rows in buffers.gate, which is why buffers.up is not read again.
        if (roundGated) // [n, D]
            layer.down.applyRounded(buffers.roundedGated, buffers.projected.data(), pool);
        else
            layer.down.apply(buffers.gate.data(), n, buffers.projected.data(), pool, buffers.linear, kernel);
        addInto(x, buffers.projected.data(), n * hidden);
    }
    // Done once, after each layer has appended its n rows; advancing inside the loop would shift
    // the positions of the layers that follow.
    cache.advance(n);

    // Only the last row is normalised and projected, so a long prompt costs one output-head
    // product and `logits` needs room for one vocabulary. The earlier rows matter only through the
    // keys and values they left in the cache.
    ml::rmsNorm(x + (n - 1) * hidden, buffers.normed.data(), 1, hidden, m_finalNorm.data(), eps, &pool);
    m_outputHead.apply(buffers.normed.data(), 1, logits, pool, buffers.linear, kernel); // [1, V]
}

} // namespace quillora
