/*
 * Loads a Whisper checkpoint folder into weights laid out for inference. Configuration and
 * tokenizer are read and checked against each other first, then the tensors are copied out of the
 * safetensors archive one by one. A reader object remembers the first failure and turns later
 * reads into no-ops, so the loading code can run straight through and test for an error at a few
 * points. Along the way, attention projections are stacked into larger matrices, and the encoder's
 * weights are wrapped for the thread pool's product.
 */
#include "whisper/whispermodel.h"

#include "whisper/whispertensors.h"

#include <ml/safetensors.h>

#include <algorithm>
#include <cstring>

namespace quillora::whisper {

namespace {

// Fetches tensors by name with an expected shape and converts them to the type the model keeps.
// After a failure its methods return empty tensors, so callers must test failed() before they use
// the contents.
class WeightReader {
public:
    WeightReader(const ml::SafetensorsArchive &archive, MatrixPrecision precision)
        : m_archive(archive), m_precision(precision)
    {
    }

    bool failed() const { return m_error.has_value(); }
    // Valid only once failed() is true, because it dereferences the optional.
    const ml::MlError &error() const { return *m_error; }

    ml::Tensor matrix(const std::string &name, std::initializer_list<int64_t> shape)
    {
        const auto view = read(name, shape);
        if (!view)
            return {};
        // Matrices keep the type they have in the file unless half precision was requested, in
        // which case F32 and BF16 ones become F16.
        ml::DType type = view->dtype;
        if (m_precision == MatrixPrecision::Half)
            type = ml::DType::F16;
        return take(name, *view, type);
    }

    ml::Tensor vector(const std::string &name, std::initializer_list<int64_t> shape)
    {
        const auto view = read(name, shape);
        // Always F32, whatever the file stores and whatever precision was asked for; stackedBias
        // depends on this when it copies floats.
        return view ? take(name, *view, ml::DType::F32) : ml::Tensor();
    }

    // A convolution [out, in, 3] flattened to the [out, in·3] matrix its unrolled input multiplies.
    ml::Tensor convolution(const std::string &name, int64_t out, int64_t in)
    {
        // The three kernel taps of an input channel stay adjacent, so channel c and tap t land in
        // column 3c + t. With 80 mel bins a row has 240 columns. An empty tensor from a failed
        // read is not reshaped.
        ml::Tensor t = matrix(name, {out, in, 3});
        if (!t.empty())
            t.reshape({out, in * 3});
        return t;
    }

private:
    std::optional<ml::TensorView> read(const std::string &name, std::initializer_list<int64_t> shape)
    {
        // Stopping here preserves the first error, the one that names the real cause, instead of
        // letting later reads overwrite it.
        if (m_error)
            return std::nullopt;
        auto view = m_archive.require(name, shape);
        if (!view) {
            m_error = view.error();
            return std::nullopt;
        }
        // Integer and other formats are refused here, before matrix() or vector() attempts a
        // conversion.
        if (view->dtype != ml::DType::F32 && view->dtype != ml::DType::F16 && view->dtype != ml::DType::BF16) {
            m_error = ml::MlError{"Tensor " + name + " is not stored as F32, F16 or BF16"};
            return std::nullopt;
        }
        return *view;
    }

    ml::Tensor take(const std::string &name, const ml::TensorView &view, ml::DType type)
    {
        // The conversion reads through the view, so it has to finish before the pages behind the
        // view are released.
        ml::Tensor copy = ml::Tensor::convertedFrom(view, type);
        // The copy is what the model keeps; the file's pages need not stay resident.
        m_archive.releasePages(name);
        return copy;
    }

    // Held by reference: the archive must outlive the reader.
    const ml::SafetensorsArchive &m_archive;
    MatrixPrecision m_precision;
    std::optional<ml::MlError> m_error;
};

// An attention block's tensors as the file holds them.
struct Projections {
    ml::Tensor q, k, v, out;
    ml::Tensor qBias, vBias, outBias; // k has no bias
    ml::Tensor normWeight, normBias;
};

// Reads one attention block, with cross choosing between the decoder's cross-attention names and
// the self-attention ones. It does not test for errors itself; after a failure the remaining
// tensors are simply empty.
Projections readProjections(WeightReader &reader, Stack stack, int layer, bool cross, int64_t d)
{
    using L = LayerTensor;
    const auto name = [&](L tensor) { return tensorName(stack, layer, tensor); };
    Projections p;
    p.q = reader.matrix(name(cross ? L::CrossQWeight : L::SelfQWeight), {d, d});
    p.qBias = reader.vector(name(cross ? L::CrossQBias : L::SelfQBias), {d});
    p.k = reader.matrix(name(cross ? L::CrossKWeight : L::SelfKWeight), {d, d});
    p.v = reader.matrix(name(cross ? L::CrossVWeight : L::SelfVWeight), {d, d});
    p.vBias = reader.vector(name(cross ? L::CrossVBias : L::SelfVBias), {d});
    p.out = reader.matrix(name(cross ? L::CrossOutWeight : L::SelfOutWeight), {d, d});
    p.outBias = reader.vector(name(cross ? L::CrossOutBias : L::SelfOutBias), {d});
    p.normWeight = reader.vector(name(cross ? L::CrossNormWeight : L::SelfNormWeight), {d});
    p.normBias = reader.vector(name(cross ? L::CrossNormBias : L::SelfNormBias), {d});
    return p;
}

// [d, d] matrices stacked into one [parts·d, d] in the first one's type; each
// source is released as it is copied.
ml::Tensor stacked(std::initializer_list<ml::Tensor *> parts, int64_t d)
{
    // The parts must be non-empty [d, d] matrices, which callers ensure by checking the reader
    // first. For q, k and v with d = 384 the result is [1152, 384], with k starting at row 384; in
    // F16 each block is 384 · 384 · 2 = 294912 bytes.
    const ml::DType type = (*parts.begin())->dtype();
    ml::Tensor all(type, {int64_t(parts.size()) * d, d});
    const size_t block = size_t(d) * size_t(d) * ml::dtypeSize(type);
    char *out = static_cast<char *>(all.data());
    for (ml::Tensor *source : parts) {
        // The file may store the projections in different types, and a raw copy would then misread
        // the bytes. The temporary stays empty when the types already agree, and the source is
        // copied directly.
        const ml::Tensor same = source->dtype() == type ? ml::Tensor() : ml::Tensor::convertedFrom(source->view(), type);
        std::memcpy(out, (same.empty() ? *source : same).data(), block);
        out += block;
        *source = ml::Tensor();
    }
    return all;
}

// Bias vectors of [d] side by side; a null one (k's) is zero.
ml::Tensor stackedBias(std::initializer_list<const ml::Tensor *> parts, int64_t d)
{
    // The order of the parts must match the order given to stacked(), so that each bias lines up
    // with its matrix's rows. For q, none, v with d = 384, entries 384 to 767 are zero.
    ml::Tensor all(ml::DType::F32, {int64_t(parts.size()) * d});
    float *out = all.f32();
    for (const ml::Tensor *source : parts) {
        if (source)
            std::memcpy(out, source->f32(), size_t(d) * sizeof(float));
        else
            std::fill(out, out + d, 0.f);
        out += d;
    }
    return all;
}

AttentionWeights readSelfAttention(WeightReader &reader, Stack stack, int layer, int64_t d)
{
    Projections p = readProjections(reader, stack, layer, false, d);
    // Stacking copies a fixed number of bytes from each part, so it must not run on the empty
    // tensors a failed read leaves behind.
    if (reader.failed())
        return {};
    AttentionWeights a;
    a.qkvBias = stackedBias({&p.qBias, nullptr, &p.vBias}, d);
    // stacked() empties q, k and v as it goes, which keeps the peak memory near one extra matrix
    // instead of a second full set.
    a.qkv = stacked({&p.q, &p.k, &p.v}, d);
    a.out = std::move(p.out);
    a.outBias = std::move(p.outBias);
    a.normWeight = std::move(p.normWeight);
    a.normBias = std::move(p.normBias);
    return a;
}

// Here q stays apart from k and v because they multiply different inputs: q the decoder's states,
// k and v the encoder's output. The keys and values can therefore be computed once per audio
// window and reused for each decoded token.
CrossAttentionWeights readCrossAttention(WeightReader &reader, int layer, int64_t d)
{
    Projections p = readProjections(reader, Stack::Decoder, layer, true, d);
    if (reader.failed())
        return {};
    CrossAttentionWeights a;
    a.q = std::move(p.q);
    a.qBias = std::move(p.qBias);
    a.kvBias = stackedBias({nullptr, &p.vBias}, d);
    a.kv = ml::PoolWeights(stacked({&p.k, &p.v}, d));
    a.out = std::move(p.out);
    a.outBias = std::move(p.outBias);
    a.normWeight = std::move(p.normWeight);
    a.normBias = std::move(p.normBias);
    return a;
}

// The first matrix widens from d to ffn and the second narrows back, hence the swapped shapes. On
// failure it returns partly empty weights, which the loader discards after its final check.
MlpWeights readMlp(WeightReader &reader, Stack stack, int layer, int64_t d, int64_t ffn)
{
    using L = LayerTensor;
    const auto name = [&](L tensor) { return tensorName(stack, layer, tensor); };
    MlpWeights m;
    m.fc1 = reader.matrix(name(L::Fc1Weight), {ffn, d});
    m.fc1Bias = reader.vector(name(L::Fc1Bias), {ffn});
    m.fc2 = reader.matrix(name(L::Fc2Weight), {d, ffn});
    m.fc2Bias = reader.vector(name(L::Fc2Bias), {d});
    m.normWeight = reader.vector(name(L::FinalNormWeight), {d});
    m.normBias = reader.vector(name(L::FinalNormBias), {d});
    return m;
}

// Moves the tensors into the encoder's form without copying them here. The braces fill members by
// position, so their order has to follow the target struct; swapping two biases would still
// compile.
EncoderAttentionWeights forPool(AttentionWeights a)
{
    return {ml::PoolWeights(std::move(a.qkv)), ml::PoolWeights(std::move(a.out)), std::move(a.qkvBias),
            std::move(a.outBias), std::move(a.normWeight), std::move(a.normBias)};
}

// The same positional rule holds here: both matrices come first, then their biases, then the norm.
EncoderMlpWeights forPool(MlpWeights m)
{
    return {ml::PoolWeights(std::move(m.fc1)), ml::PoolWeights(std::move(m.fc2)), std::move(m.fc1Bias),
            std::move(m.fc2Bias), std::move(m.normWeight), std::move(m.normBias)};
}

// One overload per weight struct, each adding up its tensors by name. A tensor added to a struct
// has to be added to its overload too, or weightBytes() will report too little.
size_t bytesOf(const EncoderAttentionWeights &a)
{
    return a.qkv.byteSize() + a.out.byteSize() + a.qkvBias.byteSize() + a.outBias.byteSize() +
           a.normWeight.byteSize() + a.normBias.byteSize();
}

size_t bytesOf(const EncoderMlpWeights &m)
{
    return m.fc1.byteSize() + m.fc2.byteSize() + m.fc1Bias.byteSize() + m.fc2Bias.byteSize() +
           m.normWeight.byteSize() + m.normBias.byteSize();
}

size_t bytesOf(const AttentionWeights &a)
{
    return a.qkv.byteSize() + a.qkvBias.byteSize() + a.out.byteSize() + a.outBias.byteSize() +
           a.normWeight.byteSize() + a.normBias.byteSize();
}

size_t bytesOf(const CrossAttentionWeights &a)
{
    return a.q.byteSize() + a.qBias.byteSize() + a.kv.byteSize() + a.kvBias.byteSize() + a.out.byteSize() +
           a.outBias.byteSize() + a.normWeight.byteSize() + a.normBias.byteSize();
}

size_t bytesOf(const MlpWeights &m)
{
    return m.fc1.byteSize() + m.fc2.byteSize() + m.fc1Bias.byteSize() + m.fc2Bias.byteSize() +
           m.normWeight.byteSize() + m.normBias.byteSize();
}

} // namespace

// The mel front end takes its bin count from m_config, because the parameter has already been
// moved from. Members are initialised in declaration order, so m_config must be declared before
// m_mel.
WhisperModel::WhisperModel(WhisperConfig config, Tokenizer tokenizer)
    : m_config(std::move(config)), m_tokenizer(std::move(tokenizer)), m_mel(m_config.numMelBins)
{
}

Result<std::shared_ptr<const WhisperModel>, ml::MlError> WhisperModel::loadFolder(const std::string &folder,
                                                                                 MatrixPrecision precision)
{
    auto config = WhisperConfig::loadFolder(folder);
    if (!config)
        return Failure{config.error()};
    auto tokenizer = Tokenizer::loadFolder(folder);
    if (!tokenizer)
        return Failure{tokenizer.error()};
    const WhisperConfig &c = config.value();
    const SpecialTokens &special = tokenizer->special();
    // Token ids select rows of the embedding, which has vocabSize rows, so the largest id must
    // stay below that. The timestamp end is tested as well as the table size because it is
    // computed as 1500 past the first timestamp and may lie beyond the table. A tokenizer with
    // fewer tokens than the model is accepted.
    if (special.timestampEnd >= c.vocabSize || tokenizer->size() > c.vocabSize)
        return Failure{ml::MlError{"The tokenizer has more tokens than the model's vocabulary"}};
    // Whisper's second convolution halves the frame count, so 3000 mel frames need exactly 1500
    // encoder positions.
    if (c.maxSourcePositions * 2 != MelFrontEnd::kWindowFrames)
        return Failure{ml::MlError{"The model does not take 30-second windows"}};

    auto archive = ml::SafetensorsArchive::openFolder(folder);
    if (!archive)
        return Failure{archive.error()};

    // Config and tokenizer are moved into the model here, so c and special must not be used below;
    // the sizes are read through cfg instead.
    std::shared_ptr<WhisperModel> model(new WhisperModel(std::move(config.value()), std::move(tokenizer.value())));
    const WhisperConfig &cfg = model->m_config;
    const int64_t d = cfg.dModel;
    WeightReader reader(archive.value(), precision);

    model->conv1 = ml::PoolWeights(reader.convolution(tensorName(ModelTensor::Conv1Weight), d, cfg.numMelBins));
    model->conv1Bias = reader.vector(tensorName(ModelTensor::Conv1Bias), {d});
    model->conv2 = ml::PoolWeights(reader.convolution(tensorName(ModelTensor::Conv2Weight), d, d));
    model->conv2Bias = reader.vector(tensorName(ModelTensor::Conv2Bias), {d});
    // Read as a vector although it has two dimensions, so that the positions are F32 even when
    // half precision is chosen.
    model->encoderPositions = reader.vector(tensorName(ModelTensor::EncoderPositions), {cfg.maxSourcePositions, d});
    // Stopping at the first failure avoids walking the remaining layers for nothing. The layer
    // that failed is still appended, but the model holding it is not returned.
    for (int layer = 0; layer < cfg.encoderLayers && !reader.failed(); ++layer) {
        EncoderLayerWeights w;
        w.selfAttention = forPool(readSelfAttention(reader, Stack::Encoder, layer, d));
        w.mlp = forPool(readMlp(reader, Stack::Encoder, layer, d, cfg.encoderFfn));
        model->encoderLayers.push_back(std::move(w));
    }
    model->encoderNormWeight = reader.vector(tensorName(ModelTensor::EncoderNormWeight), {d});
    model->encoderNormBias = reader.vector(tensorName(ModelTensor::EncoderNormBias), {d});
    // Unlike the position tables, the embedding is read as a matrix and follows the requested
    // precision.
    model->tokenEmbedding = reader.matrix(tensorName(ModelTensor::TokenEmbedding), {cfg.vocabSize, d});
    model->decoderPositions = reader.vector(tensorName(ModelTensor::DecoderPositions), {cfg.maxTargetPositions, d});
    for (int layer = 0; layer < cfg.decoderLayers && !reader.failed(); ++layer) {
        DecoderLayerWeights w;
        // Decoder self-attention and feed-forward weights stay plain tensors, without the pool
        // wrapping that the encoder's get.
        w.selfAttention = readSelfAttention(reader, Stack::Decoder, layer, d);
        w.crossAttention = readCrossAttention(reader, layer, d);
        w.mlp = readMlp(reader, Stack::Decoder, layer, d, cfg.decoderFfn);
        model->decoderLayers.push_back(std::move(w));
    }
    model->decoderNormWeight = reader.vector(tensorName(ModelTensor::DecoderNormWeight), {d});
    model->decoderNormBias = reader.vector(tensorName(ModelTensor::DecoderNormBias), {d});
    // The one test that covers the reads above. It must stay after the last of them, or a missing
    // tensor would go out as an empty one.
    if (reader.failed())
        return Failure{reader.error()};
    // Callers receive a pointer to const, so the weights can be shared without anyone changing
    // them through it.
    return std::shared_ptr<const WhisperModel>(std::move(model));
}

// Counts the bytes of the weight tensors, not the tokenizer, the configuration or the mel
// filterbank.
size_t WhisperModel::weightBytes() const
{
    size_t total = conv1.byteSize() + conv1Bias.byteSize() + conv2.byteSize() + conv2Bias.byteSize() +
                   encoderPositions.byteSize() + encoderNormWeight.byteSize() + encoderNormBias.byteSize() +
                   tokenEmbedding.byteSize() + decoderPositions.byteSize() + decoderNormWeight.byteSize() +
                   decoderNormBias.byteSize();
    for (const auto &layer : encoderLayers)
        total += bytesOf(layer.selfAttention) + bytesOf(layer.mlp);
    // Decoder layers add a cross-attention term that encoder layers do not have.
    for (const auto &layer : decoderLayers)
        total += bytesOf(layer.selfAttention) + bytesOf(layer.crossAttention) + bytesOf(layer.mlp);
    return total;
}

} // namespace quillora::whisper
