// Saves one sale (of 3 lines, or as many as the third argument says) into the database folder given on the
// command line, prints "saved <order id>" once the save has returned, and then waits to be killed.
#include "app/data/database_helper.h"
#include "app/data/database_platform.h"
#include "app/data/payment_repository.h"
#include "tests/data/sale_fixture.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: payment_child <database folder> <order id> [lines]\n");
        return 2;
    }
    app::DatabaseHelper::setDatabaseDirectory(QString::fromLocal8Bit(argv[1]));
    app::initializeDatabasePlatform();

    dbtest::Sale sale = dbtest::makeSale(argv[2], argc == 4 ? std::atoi(argv[3]) : 3);
    app::PaymentRepository repository(app::DatabaseHelper::instance());
    testing::await(repository.savePaymentToLocal(std::move(sale.items), std::move(sale.order),
                                                 std::move(sale.payment), std::move(sale.sync)));
    std::printf("saved %s\n", argv[2]);
    std::fflush(stdout);
    return application.exec();
}
