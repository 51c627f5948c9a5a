#include <QTest>
class TestExportCore : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestExportCore)
#include "tst_exportcore.moc"
