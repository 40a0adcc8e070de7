#include "qt/board_post.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "report/history.h"
#include "report/reports.h"

namespace k5 {

namespace {

constexpr int kTimeoutMs = 60000;

// The newest run block of the text report, UTF-8 with LF line ends.
std::string NewestRun() {
  TextFile file;
  file.OpenRead(kTextReport);
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  file.Close();
  auto blocks = ReportBlocks(lines);
  if (blocks.empty()) throw Error(kTextReport + " holds no run to post");
  std::string text;
  for (const std::string& line : blocks.front()) text += ToUtf8(line) + "\n";
  return text;
}

}  // namespace

int PostCommand(const QString& board_url, const std::string& name, std::FILE* out, std::FILE* err) {
  std::string report;
  try {
    report = NewestRun();
  } catch (const Error& e) {
    std::fprintf(err, "kavro5: %s\n", e.what());
    return 1;
  }
  const QUrl base(board_url, QUrl::StrictMode);
  if (!base.isValid() || base.isRelative() || (base.scheme() != "http" && base.scheme() != "https") ||
      base.host().isEmpty()) {
    std::fprintf(err, "kavro5: not a board address: %s\n", board_url.toUtf8().constData());
    return 1;
  }
  // Relative to the board's own folder, so a board under a path prefix works.
  QUrl folder = base;
  if (!folder.path().endsWith('/')) folder.setPath(folder.path() + '/');
  const QUrl api = folder.resolved(QUrl("api/runs"));

  QJsonObject body;
  body["report"] = QString::fromStdString(report);
  if (!name.empty()) body["name"] = QString::fromStdString(name);
  QNetworkRequest request(api);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  request.setRawHeader("Accept", "application/json");
  request.setTransferTimeout(kTimeoutMs);

  QNetworkAccessManager network;
  QNetworkReply* reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
  if (status != 201) {
    QString why = answer.value("error").toString();
    if (why.isEmpty()) why = reply->errorString();
    std::fprintf(err, "kavro5: the board at %s did not take the run (%d): %s\n",
                 api.toString().toUtf8().constData(), status, why.toUtf8().constData());
    reply->deleteLater();
    return 1;
  }
  reply->deleteLater();
  const QUrl page = folder.resolved(QUrl(answer.value("url").toString().mid(1)));
  std::fprintf(out, "%s\n", page.toString().toUtf8().constData());
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace k5
