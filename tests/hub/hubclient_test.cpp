/*
 * Runs the hub client against a fake hub on the loopback and checks what it leaves on disk, what
 * it asks of the servers and how it reports failures. The fixture offers a small repository under
 * a temporary home; a test shapes the content server's reply, or fixes the hub's reply for one
 * path, and then fetches. Afterwards it compares the file tree, the recorded requests and the
 * progress reports. Requests and progress add up over fetches, so a test that looks at a second
 * load alone clears them first.
 */
#include "fakehub.h"
#include "hub/hubclient.h"
#include "support/logcapture.h"
#include "support/temphome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <unistd.h>

namespace quillora::test {
namespace {

const QString repo = QStringLiteral("acme/tiny-model");

// The link as written, not resolved: the cache's links are relative.
QString linkText(const QString &path)
{
    char target[4096];
    // readlink() writes no terminating zero, so the returned length is what bounds the text; a
    // negative one means the path is no link.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length < 0 ? QString() : QString::fromLocal8Bit(target, length);
}

// Reproducible bytes that differ by seed, so that each file has a hash of its own. Seed 1 gives 1,
// 32, 63 and so on, repeating after 256 bytes.
QByteArray patterned(int size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xff);
    return bytes;
}

// A hub holding one small model: two large weight files behind the content host,
// two small JSON files, and files the client must never fetch.
class HubClientTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        fake.addFile(repo, "model.safetensors", weights, true);
        fake.addFile(repo, "extra.safetensors", extra, true);
        fake.addFile(repo, "config.json", config, false);
        fake.addFile(repo, "tokenizer.json", tokenizer, false);
        // Marked large, so a fetch of it would also show up at the content server.
        fake.addFile(repo, "pytorch_model.bin", "pickled code", true);
        fake.addFile(repo, "convert.py", "import os", false);
        // A JSON file like the wanted ones; it is its place in a subfolder that rules it out.
        fake.addFile(repo, "onnx/encoder.json", "{}", false);
        fake.addFile(repo, ".gitattributes", "*.bin lfs", false);
    }

    // Adds its progress reports to `fractions` without clearing those of an earlier fetch.
    // `shouldCancel` may be left empty; some tests use it to look at the disk or the server during
    // the download.
    Result<QString, HubError> fetchSnapshot(HubClient::ShouldCancel shouldCancel = {})
    {
        return HubClient(fake.endpoint())
            .snapshot(repo, "main", cacheRoot(), [this](double f) { fractions.push_back(f); }, std::move(shouldCancel));
    }

    QString cacheRoot() const { return home.path() + "/hub-cache"; }
    // The cache turns the slash of "acme/tiny-model" into two dashes and puts "models--" in front.
    QString repoFolder() const { return cacheRoot() + "/models--acme--tiny-model"; }
    // Holds for large files, whose blobs are named by SHA-256. Small ones are named by their git
    // id instead.
    QString blob(const QByteArray &bytes) const { return repoFolder() + "/blobs/" + fake.sha256Of(bytes); }

    // Every file below the repository folder, relative to it.
    QStringList treeBelow(const QString &folder) const
    {
        QStringList entries;
        const QDir root(folder);
        std::function<void(const QString &)> walk = [&](const QString &path) {
            // Hidden entries are listed so that dot files show up, and system entries so that
            // links whose target is gone do too. Without them a leftover could escape the tests
            // that expect none.
            for (const QFileInfo &info : QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                                  | QDir::NoDotAndDotDot)) {
                // A link to a folder is listed as an entry, not walked into.
                if (info.isDir() && !info.isSymLink())
                    walk(info.filePath());
                else
                    entries.append(root.relativeFilePath(info.filePath()));
            }
        };
        walk(folder);
        entries.sort();
        return entries;
    }

    // Holds for the reports of one fetch: each is larger than the one before, and 1.0 comes once,
    // at the end. A repeated value fails too.
    void expectMonotonicToOne() const
    {
        ASSERT_FALSE(fractions.empty());
        EXPECT_EQ(fractions.back(), 1.0);
        EXPECT_EQ(std::count(fractions.begin(), fractions.end(), 1.0), 1);
        for (size_t i = 1; i < fractions.size(); ++i)
            EXPECT_LT(fractions[i - 1], fractions[i]) << "at report " << i;
        EXPECT_GE(fractions.front(), 0.0);
    }

    // The four wanted files come to 300,000 + 70,000 + 14 + 24 = 370,038 bytes, the total that
    // progress is measured against. Several tests write offsets and sizes out as numbers that rest
    // on these lengths.
    const QByteArray weights = patterned(300'000, 1);
    const QByteArray extra = patterned(70'000, 2);
    const QByteArray config = R"({"d_model": 8})";
    const QByteArray tokenizer = R"({"model": {"vocab": {}}})";
    FakeHub fake;
    std::vector<double> fractions;
};

TEST_F(HubClientTest, WritesTheStandardCacheTreeOfTheDataFilesOnly)
{
    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_TRUE(snapshot.ok()) << snapshot.error().description().toStdString();
    const QString commit = fake.commitOf(repo);
    EXPECT_EQ(*snapshot, repoFolder() + "/snapshots/" + commit);
    const QString configEtag = QString::fromLatin1(FakeHub::gitBlobId(config));
    const QString tokenizerEtag = QString::fromLatin1(FakeHub::gitBlobId(tokenizer));
    // Nine entries: four blobs, the ref, and a link for each of the four files. As the whole tree
    // is compared, a leftover part or a file that should have been skipped fails the test.
    QStringList expected{"blobs/" + fake.sha256Of(weights), "blobs/" + fake.sha256Of(extra), "blobs/" + configEtag,
                         "blobs/" + tokenizerEtag, "refs/main", "snapshots/" + commit + "/config.json",
                         "snapshots/" + commit + "/extra.safetensors", "snapshots/" + commit + "/model.safetensors",
                         "snapshots/" + commit + "/tokenizer.json"};
    expected.sort();
    EXPECT_EQ(treeBelow(repoFolder()), expected);
    EXPECT_EQ(readFile(repoFolder() + "/refs/main"), commit.toLatin1()); // no newline
    EXPECT_EQ(QFile::symLinkTarget(*snapshot + "/model.safetensors"), blob(weights));
    // From snapshots/<commit>/ two steps up lead to the repository folder, so the link still holds
    // when the whole cache is moved.
    EXPECT_EQ(linkText(*snapshot + "/config.json"), "../../blobs/" + configEtag);
    EXPECT_EQ(readFile(*snapshot + "/model.safetensors"), weights);
    EXPECT_EQ(readFile(*snapshot + "/extra.safetensors"), extra);
    EXPECT_EQ(readFile(*snapshot + "/config.json"), config);

    for (const HttpRequest &request : fake.hub.requests()) {
        EXPECT_FALSE(request.path.contains("pytorch_model.bin") || request.path.contains("convert.py")
                     || request.path.contains("onnx") || request.path.contains("gitattributes"))
            << request.path.toStdString();
        // The files are asked for by commit, not by "main", so a branch that moves during the
        // fetch cannot mix two versions. "identity" asks for the bytes uncompressed, so that sizes
        // and hashes are those of the file itself.
        if (request.method == "HEAD") {
            EXPECT_EQ(request.header("Accept-Encoding"), "identity");
            EXPECT_TRUE(request.path.startsWith("/acme/tiny-model/resolve/" + commit + "/")) << request.path.toStdString();
        }
    }
    EXPECT_EQ(fake.content.requests().size(), 2); // the two large files, through the redirect
}

TEST_F(HubClientTest, ASecondLoadReadsTheCacheWithoutAnyRequest)
{
    ASSERT_TRUE(fetchSnapshot().ok());
    fake.clearRequests();
    fractions.clear();

    const Result<QString, HubError> again = fetchSnapshot();

    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, repoFolder() + "/snapshots/" + fake.commitOf(repo));
    // Counts both servers, so not even the repository description is asked for again.
    EXPECT_EQ(fake.requestCount(), 0);
    // A load from the cache still reports completion, once.
    EXPECT_EQ(fractions, std::vector<double>{1.0});
}

TEST_F(HubClientTest, ARemovedBlobMakesTheNextLoadFetchOnlyThatFile)
{
    ASSERT_TRUE(fetchSnapshot().ok());
    // The link in the snapshot stays and now points at nothing, so the client has to look at the
    // blob behind it and not just at the link. Once the blob is back, the old path reads correctly
    // again.
    ASSERT_TRUE(QFile::remove(blob(extra)));
    fake.clearRequests();

    ASSERT_TRUE(fetchSnapshot().ok());

    EXPECT_EQ(readFile(repoFolder() + "/snapshots/" + fake.commitOf(repo) + "/extra.safetensors"), extra);
    ASSERT_EQ(fake.content.requests().size(), 1);
    EXPECT_EQ(fake.content.requests().first().path, "/blobs/" + fake.sha256Of(extra));
}

TEST_F(HubClientTest, ProgressIsOneRisingFractionOverAllFilesReachingOneOnce)
{
    fake.setContentReply([](const HttpRequest &request, const QByteArray &content) {
        HttpResponse response = rangedReply(request, content);
        response.chunked = true; // many small pieces, so many reports
        // 300,000 bytes in pieces of 8,192 make 37 and 70,000 make 9, well over the ten reports
        // asked for below. The delay keeps the pieces from arriving as one.
        response.chunkBytes = 8192;
        response.chunkDelayMs = 2;
        return response;
    });

    ASSERT_TRUE(fetchSnapshot().ok());

    expectMonotonicToOne();
    // Both large files are downloaded in pieces: there are reports strictly inside (0, 1).
    EXPECT_GT(std::count_if(fractions.begin(), fractions.end(), [](double f) { return f > 0.1 && f < 0.9; }), 10);
}

TEST_F(HubClientTest, ResumesAPartialDownloadWithARangeRequest)
{
    // A part lies beside its blob under the blob's name with ".incomplete" added. This one holds
    // the true first 120,000 bytes, so only 180,000 are left to fetch.
    writeFile(blob(weights) + ".incomplete", weights.left(120'000));

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_TRUE(snapshot.ok()) << snapshot.error().description().toStdString();
    EXPECT_EQ(readFile(*snapshot + "/model.safetensors"), weights);
    const QList<HttpRequest> fetched = fake.content.requestsTo("/blobs/" + fake.sha256Of(weights));
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.first().header("Range"), "bytes=120000-");
    expectMonotonicToOne();
    // The bytes already on disk count from the first report on.
    const double total = weights.size() + extra.size() + config.size() + tokenizer.size();
    // 120,000 of 370,038 is about 0.324; the tiny margin allows for rounding.
    EXPECT_GE(fractions.front(), 120'000 / total - 1e-9);
}

TEST_F(HubClientTest, AWholeFileAnsweredToARangeRequestStartsTheFileOver)
{
    writeFile(blob(weights) + ".incomplete", "stale bytes from another attempt");
    // Answers 200 with the whole file whatever range was asked for. Adding that to the part would
    // leave the stale bytes in front, so the client has to empty the part first.
    fake.setContentReply([](const HttpRequest &, const QByteArray &content) { return HttpResponse::ok(content); });

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_TRUE(snapshot.ok()) << snapshot.error().description().toStdString();
    EXPECT_EQ(readFile(*snapshot + "/model.safetensors"), weights);
    // Shows that the client did try to resume; otherwise the test would pass without meeting the
    // case.
    EXPECT_TRUE(fake.content.requestsTo("/blobs/" + fake.sha256Of(weights)).first().hasHeader("Range"));
    expectMonotonicToOne();
}

TEST_F(HubClientTest, AFileWhoseHashDiffersFromTheLinkedEtagIsRefused)
{
    fake.setContentReply([](const HttpRequest &request, const QByteArray &content) {
        QByteArray damaged = content;
        // One flipped bit in the middle leaves the length as announced, so only the hash can tell.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
        return rangedReply(request, damaged);
    });

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::HashMismatch);
    // Both large files are damaged and either may be fetched first, so just their common ending is
    // checked.
    EXPECT_TRUE(snapshot.error().description().contains("safetensors")) << snapshot.error().description().toStdString();
    const QStringList tree = treeBelow(repoFolder());
    EXPECT_FALSE(tree.contains("blobs/" + fake.sha256Of(weights)));
    // A part with wrong bytes must go: the next attempt would resume from it and fail the checksum
    // again.
    EXPECT_TRUE(tree.filter(".incomplete").isEmpty()) << tree.join(", ").toStdString();
    EXPECT_TRUE(tree.filter("snapshots/").isEmpty());
    EXPECT_FALSE(tree.contains("refs/main"));
}

TEST_F(HubClientTest, TheLogFollowsAResumeToTheChecksumThatRefusesIt)
{
    // GIVEN a part left by an earlier attempt, and a content host that damages that file
    writeFile(blob(weights) + ".incomplete", weights.left(120'000));
    fake.setContentReply([this](const HttpRequest &request, const QByteArray &content) {
        // Only the last byte of the weights is changed. The part on disk is good and the damage
        // lies in the resumed tail, so the checksum has to cover the old and the new bytes
        // together.
        QByteArray sent = content;
        if (content == weights)
            sent[sent.size() - 1] = char(sent[sent.size() - 1] ^ 0x01);
        return rangedReply(request, sent);
    });
    const LogCapture log;

    // WHEN the model is fetched
    ASSERT_FALSE(fetchSnapshot().ok());

    // THEN the log says where the download resumed, warns of the file that failed its
    // checksum, and ends with the failure of the fetch
    const QStringList lines = log.lines("quillora.hub");
    EXPECT_TRUE(lines.contains("resuming model.safetensors at 120000 of 300000 bytes")) << lines.join('\n').toStdString();
    const QStringList warnings = log.warnings("quillora.hub");
    // One refused file gives one warning.
    ASSERT_EQ(warnings.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(warnings.first().startsWith("model.safetensors does not match its checksum"))
        << warnings.first().toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("fetching acme/tiny-model at main failed: ")) << lines.last().toStdString();
}

TEST_F(HubClientTest, ADroppedConnectionKeepsOnlyThePartAndTheNextAttemptResumes)
{
    // With a content length the client can see from the headers that bytes are missing. A chunked
    // reply carries no length, so the early end has to be noticed in another way.
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "content-length");
        QDir(repoFolder()).removeRecursively();
        fake.clearRequests();
        fake.setContentReply([chunked](const HttpRequest &request, const QByteArray &content) {
            HttpResponse response = rangedReply(request, content);
            response.chunked = chunked;
            response.dropAfterBodyBytes = 50'000;
            return response;
        });

        const Result<QString, HubError> dropped = fetchSnapshot();

        ASSERT_FALSE(dropped.ok());
        EXPECT_EQ(dropped.error().kind, HubError::Kind::Incomplete) << dropped.error().description().toStdString();
        const QStringList tree = treeBelow(repoFolder());
        // One part, not two: the fetch stops at the first file that fails and does not go on to
        // the other large one.
        EXPECT_EQ(tree.filter(".incomplete").size(), 1) << tree.join(", ").toStdString();
        EXPECT_TRUE(tree.filter("snapshots/").isEmpty());
        EXPECT_FALSE(tree.contains("refs/main"));
        const QString part = repoFolder() + "/" + tree.filter(".incomplete").first();
        // The client may have stored less than the 50,000 bytes sent before the connection broke,
        // so the size is read from disk. The resumed request must start at exactly this offset.
        const qint64 kept = QFileInfo(part).size();
        EXPECT_GT(kept, 0);
        EXPECT_LE(kept, 50'000);

        fake.setContentReply(rangedReply);
        fake.clearRequests();
        const Result<QString, HubError> resumed = fetchSnapshot();

        ASSERT_TRUE(resumed.ok()) << resumed.error().description().toStdString();
        EXPECT_EQ(readFile(*resumed + "/model.safetensors"), weights);
        EXPECT_EQ(readFile(*resumed + "/extra.safetensors"), extra);
        // Either large file may have been the one cut off, so a matching range in any request will
        // do.
        bool sawResume = false;
        for (const HttpRequest &request : fake.content.requests())
            sawResume |= request.header("Range") == "bytes=" + QByteArray::number(kept) + "-";
        EXPECT_TRUE(sawResume);
    }
}

TEST_F(HubClientTest, ABodyLongerThanAnnouncedIsStoppedBeforeThePartOutgrowsIt)
{
    // 64 MiB for a file announced at 300,000 bytes, without a length and in slow chunks.
    fake.setContentReply([](const HttpRequest &, const QByteArray &) {
        // 64 << 20 is 67,108,864 bytes, sent in pieces of 262,144. For the weights the second
        // piece already passes the announced size: 524,288 against 300,000.
        HttpResponse flood = HttpResponse::ok(QByteArray(64 << 20, 'f'));
        flood.chunked = true;
        flood.chunkBytes = 256 << 10;
        flood.chunkDelayMs = 2;
        return flood;
    });
    const QString part = blob(weights) + ".incomplete";
    qint64 largestPart = 0;
    // The cancel callback serves as a probe: it measures the part whenever the client asks, and
    // returns false so that the download goes on.
    const Result<QString, HubError> snapshot = fetchSnapshot([&] {
        largestPart = std::max(largestPart, QFileInfo(part).size());
        return false;
    });

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::BadReply) << snapshot.error().description().toStdString();
    EXPECT_LE(largestPart, qint64(weights.size()));
    // Unlike after a dropped connection, the part is not kept: it comes from a reply that broke
    // its own announcement, so there is nothing to resume.
    EXPECT_FALSE(QFileInfo::exists(part));
}

TEST_F(HubClientTest, AMetadataRedirectMeetsTheRulesOfEveryRedirect)
{
    const QString resolve = "/acme/tiny-model/resolve/" + fake.commitOf(repo) + "/config.json";
    struct Case {
        const char *name;
        QString location;
    };
    const Case cases[] = {
        {"a local file", "file:///etc/passwd"},
        {"another host for a file without a linked hash", fake.content.baseUrl() + "/config.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty cache; a config.json left there would need no request.
        QDir(cacheRoot()).removeRecursively();
        fake.clearRequests();
        // The content server would answer this path if asked. That no request for it arrives
        // therefore shows that the client refused the redirect and did not merely fail on it.
        fake.content.setReply("/config.json", HttpResponse::ok("{\"planted\": true}"));
        // The reply has a linked size but no X-Linked-Etag, so nothing vouches for bytes from
        // another host. The content server counts as one because its port differs.
        fake.hub.setReply(resolve,
                          HttpResponse::redirect(c.location)
                              .withHeader("X-Repo-Commit", fake.commitOf(repo).toLatin1())
                              .withHeader("ETag", "\"" + FakeHub::gitBlobId(config) + "\"")
                              .withHeader("X-Linked-Size", QByteArray::number(config.size())),
                          "HEAD");

        const Result<QString, HubError> snapshot = fetchSnapshot();

        ASSERT_FALSE(snapshot.ok());
        EXPECT_EQ(snapshot.error().kind, HubError::Kind::BadReply) << snapshot.error().description().toStdString();
        EXPECT_TRUE(fake.content.requestsTo("/config.json").isEmpty());
    }
}

TEST_F(HubClientTest, AFullDiskGivesADiskErrorAndLeavesNoPart)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The link below needs its folder, which the client has not made yet.
    QDir().mkpath(repoFolder() + "/blobs");
    // Writes into the part meet "No space left on device", as on a full disk.
    ASSERT_TRUE(QFile::link("/dev/full", blob(weights) + ".incomplete"));

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::Disk);
    EXPECT_TRUE(snapshot.error().description().contains("space")) << snapshot.error().description().toStdString();
    const QStringList tree = treeBelow(repoFolder());
    // treeBelow() lists links without following them, so this also shows that the link to
    // /dev/full is gone.
    EXPECT_TRUE(tree.filter(".incomplete").isEmpty()) << tree.join(", ").toStdString();
    EXPECT_FALSE(tree.contains("blobs/" + fake.sha256Of(weights)));
    EXPECT_FALSE(tree.contains("refs/main"));
}

TEST_F(HubClientTest, FailuresOfTheHubAreDescribed)
{
    struct Case {
        const char *name;
        QString endpoint;
        QString repository;
        HubError::Kind kind;
        const char *mentions;
    };
    // The server is destroyed at the end of the block, which leaves an address where nothing
    // listens.
    QString unreachable;
    {
        LocalHttpServer gone;
        unreachable = gone.baseUrl();
    }
    // The last case is refused for its name alone: the repository name becomes part of paths and
    // URLs, so ".." must not get that far.
    const Case cases[] = {
        {"unknown repository", fake.endpoint(), "acme/missing", HubError::Kind::Http, "404"},
        {"no server", unreachable, repo, HubError::Kind::Network, "refused"},
        {"not a repository name", fake.endpoint(), "../etc", HubError::Kind::InvalidName, "../etc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QString, HubError> snapshot = HubClient(c.endpoint).snapshot(c.repository, "main", cacheRoot());
        ASSERT_FALSE(snapshot.ok());
        EXPECT_EQ(snapshot.error().kind, c.kind);
        EXPECT_TRUE(snapshot.error().description().contains(c.mentions, Qt::CaseInsensitive))
            << snapshot.error().description().toStdString();
    }
    // The case without a server asks for this repository, so a failed lookup must come before any
    // folder is made.
    EXPECT_FALSE(QFileInfo::exists(repoFolder()));
}

TEST_F(HubClientTest, LinkedSizesThatCannotBeSummedAreRefusedBeforeAnyDownload)
{
    // Each fits in 64 bits; their sum does not.
    for (const QString name : {QStringLiteral("model.safetensors"), QStringLiteral("extra.safetensors")}) {
        // The limit of a signed 64-bit number is about 9.22e18. One size of 6e18 is below it, but
        // the two together make 12e18 and would overflow the total that progress is measured
        // against.
        fake.hub.setReply("/acme/tiny-model/resolve/" + fake.commitOf(repo) + "/" + name,
                          HttpResponse::redirect(fake.content.baseUrl() + "/blobs/unused")
                              .withHeader("X-Repo-Commit", fake.commitOf(repo).toLatin1())
                              .withHeader("X-Linked-Etag", "\"" + fake.sha256Of(weights) + "\"")
                              .withHeader("X-Linked-Size", "6000000000000000000")
                              .withHeader("ETag", "\"etag\""),
                          "HEAD");
    }

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::BadReply);
    // The sizes are known from the HEAD replies, so the refusal comes before the content server is
    // asked for anything.
    EXPECT_EQ(fake.content.requestCount(), 0);
}

TEST_F(HubClientTest, AMissingFileAtTheResolveUrlIsAnHttpError)
{
    fake.hub.setReply("/acme/tiny-model/resolve/" + fake.commitOf(repo) + "/config.json",
                      HttpResponse::notFound().withHeader("X-Error-Message", "Entry not found"), "HEAD");

    const Result<QString, HubError> snapshot = fetchSnapshot();

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::Http);
    // The description takes the hub's own message from the X-Error-Message header and adds which
    // file it was about.
    EXPECT_TRUE(snapshot.error().description().contains("Entry not found")) << snapshot.error().description().toStdString();
    EXPECT_TRUE(snapshot.error().description().contains("config.json"));
}

TEST_F(HubClientTest, CancellingStopsTheDownload)
{
    fake.setContentReply([](const HttpRequest &request, const QByteArray &content) {
        HttpResponse response = rangedReply(request, content);
        // The reply is held back for two seconds, so the cancel falls while the client waits for a
        // body. It has to ask the callback then too, not just when bytes arrive.
        response.delayMs = 2000;
        return response;
    });

    // Turns true once the content server has seen a request, which puts the cancel after the
    // metadata stage.
    const Result<QString, HubError> snapshot = fetchSnapshot([this] { return fake.content.requestCount() > 0; });

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(repoFolder() + "/refs/main"));
}

TEST_F(HubClientTest, ARenamedRepositoryIsFollowedThroughRelativeRedirects)
{
    const QString commit = fake.commitOf(repo);
    fake.hub.setReply("/api/models/acme/old-name/revision/main",
                      HttpResponse::redirect("/api/models/acme/tiny-model/revision/main", 307));
    // Only HEAD is redirected here. The fake knows no repository called "acme/old-name", so a GET
    // under that name would find nothing; the client has to download from where the HEAD led.
    for (const char *name : {"model.safetensors", "extra.safetensors", "config.json", "tokenizer.json"}) {
        fake.hub.setReply("/acme/old-name/resolve/" + commit + "/" + name,
                          HttpResponse::redirect("/acme/tiny-model/resolve/" + commit + "/" + name, 307), "HEAD");
    }

    const Result<QString, HubError> snapshot = HubClient(fake.endpoint()).snapshot("acme/old-name", "main", cacheRoot());

    ASSERT_TRUE(snapshot.ok()) << snapshot.error().description().toStdString();
    // The cache folder carries the name that was asked for, not the one redirected to, so a later
    // load by the old name finds it.
    EXPECT_EQ(*snapshot, cacheRoot() + "/models--acme--old-name/snapshots/" + commit);
    EXPECT_EQ(readFile(*snapshot + "/model.safetensors"), weights);
    EXPECT_EQ(readFile(*snapshot + "/config.json"), config);
}

TEST_F(HubClientTest, ARepositoryDescriptionOverThirtyTwoMebibytesIsRefused)
{
    fake.hub.setReply("/api/models/acme/tiny-model/revision/main",
                      HttpResponse::json(QByteArray(32 * 1024 * 1024 + 1, ' ') + "{}"));

    const Result<QString, HubError> snapshot = HubClient(fake.endpoint()).snapshot(repo, "main", cacheRoot());

    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().kind, HubError::Kind::BadReply);
    EXPECT_TRUE(snapshot.error().description().contains("32 MiB")) << snapshot.error().description().toStdString();
    EXPECT_EQ(fake.content.requestCount(), 0);
}

TEST_F(HubClientTest, TwoLoadsAtOnceDownloadEachFileOnce)
{
    const QString folder = home.path() + "/models/acme_tiny-model";
    fake.setContentReply([](const HttpRequest &request, const QByteArray &content) {
        HttpResponse response = rangedReply(request, content);
        response.delayMs = 50; // both loads are under way before the first file lands
        return response;
    });
    // Each thread fills its own result, and both are read after the joins, so they need no lock.
    std::optional<Result<QString, HubError>> first;
    std::optional<Result<QString, HubError>> second;

    // The two loads use separate HubClient objects, so whatever makes one wait for the other
    // cannot live in a single client; it has to go by the folder.
    std::thread a([&] { first = HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder); });
    std::thread b([&] { second = HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder); });
    a.join();
    b.join();

    ASSERT_TRUE(first->ok()) << first->error().description().toStdString();
    ASSERT_TRUE(second->ok()) << second->error().description().toStdString();
    EXPECT_EQ(readFile(folder + "/model.safetensors"), weights);
    // One request for each large file. Without that waiting there would be up to four.
    EXPECT_EQ(fake.content.requests().size(), 2);
}

TEST_F(HubClientTest, DownloadsIntoAFolderOfItsOwnAndReadsItBackOffline)
{
    const QString folder = home.path() + "/models/acme_tiny-model";

    const Result<QString, HubError> first =
        HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder, [this](double f) { fractions.push_back(f); });

    ASSERT_TRUE(first.ok()) << first.error().description().toStdString();
    EXPECT_EQ(*first, folder);
    // The folder holds the files themselves, not links to blobs, plus the client's own record,
    // .hub-download.json. No working folder is left behind.
    EXPECT_EQ(treeBelow(folder), (QStringList{".hub-download.json", "config.json", "extra.safetensors",
                                              "model.safetensors", "tokenizer.json"}));
    EXPECT_EQ(readFile(folder + "/model.safetensors"), weights);
    EXPECT_FALSE(QFileInfo(folder + "/model.safetensors").isSymLink());
    expectMonotonicToOne();

    fake.clearRequests();
    ASSERT_TRUE(HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder).ok());
    // With every file in place, a second call is answered from the folder without asking either
    // server.
    EXPECT_EQ(fake.requestCount(), 0);

    // A file taken away is fetched again, and only that one.
    QFile::remove(folder + "/extra.safetensors");
    ASSERT_TRUE(HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder).ok());
    EXPECT_EQ(readFile(folder + "/extra.safetensors"), extra);
    EXPECT_EQ(fake.content.requests().size(), 1);
}

TEST_F(HubClientTest, AFolderDownloadThatFailsLeavesNoHalfFileUnderItsRealName)
{
    const QString folder = home.path() + "/models/acme_tiny-model";
    fake.setContentReply([](const HttpRequest &request, const QByteArray &content) {
        HttpResponse response = rangedReply(request, content);
        // Cuts each large file off after 1,000 bytes; the small ones come from the hub server and
        // arrive whole.
        response.dropAfterBodyBytes = 1000;
        return response;
    });

    ASSERT_FALSE(HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder).ok());

    // JSON files may already stand under their real names, since they are complete. An unfinished
    // weight file may exist only below .download/, so that a reader of the folder cannot take it
    // for a whole one.
    for (const QString &entry : treeBelow(folder))
        EXPECT_TRUE(entry.startsWith(".download/") || entry == ".hub-download.json" || entry.endsWith(".json"))
            << entry.toStdString();
    fake.clearRequests();
    fake.setContentReply(rangedReply);
    ASSERT_TRUE(HubClient(fake.endpoint()).downloadToFolder(repo, "main", folder).ok());
    EXPECT_NE(fake.requestCount(), 0); // a failed download is never taken for a complete one
    EXPECT_EQ(readFile(folder + "/model.safetensors"), weights);
    // The working folder goes once the fetch has succeeded.
    EXPECT_FALSE(QFileInfo::exists(folder + "/.download"));
}

} // namespace
} // namespace quillora::test
