#pragma once
#include <QString>
#include <functional>

// The departure-time file: one line, at most 10 characters, CR LF, one byte
// per character (Latin-1). Every failed step throws EInOutError.
QString CaminhoArquivoHora();

// Replaces the file with the text cut to 10 characters; a failure leaves the
// previous file as it was. The folder must exist.
void GravarHora(const QString &path, const QString &text);

// Reads the first line (up to 10 characters) and hands it over while the file
// is still open, then closes it.
void LerHora(const QString &path, const std::function<void(const QString &)> &handOver);
