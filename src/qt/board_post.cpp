#include "qt/board_post.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "platform/errors.h"

namespace k5 {

namespace {

constexpr int kTimeoutMs = 60000;

}  // namespace

int PostCommand(const QString& board_url, const PostRequest& request, std::FILE* out, std::FILE* err) {
  std::string report;
  try {
    report = NewestRunText(request.hide_private);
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

  QNetworkRequest http(api);
  http.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  http.setRawHeader("Accept", "application/json");
  http.setTransferTimeout(kTimeoutMs);

  QNetworkAccessManager network;
  QNetworkReply* reply = network.post(http, QByteArray::fromStdString(PostBody(report, request)));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
  if (status != 201) {
    QString why = answer.value("error").toString();
    if (why.isEmpty()) why = reply->errorString();
    std::fputs(RefusalLine(api.toString().toStdString(), status, why.toStdString()).c_str(), err);
    reply->deleteLater();
    return 1;
  }
  reply->deleteLater();
  const QUrl page = folder.resolved(QUrl(answer.value("url").toString().mid(1)));
  std::fprintf(out, "%s\n", page.toString().toUtf8().constData());
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace k5
