#include <QTest>
class TestExportCli : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestExportCli)
#include "tst_exportcli.moc"
